
; -----------------------------------------------------------------
; Vorlan/02 code generator version 0.02 beta by Tesk [09-07-02]
; Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)
; Generated automatically, do not modify.

IFNDEF ??version
 IF1
  %out *** Error(1): assemble with TASM /m3
 ENDIF
 .ERR
ELSE

.386p
LOCALS
INCLUDE V02RTL.INC
$VMT EQU -4

.MODEL FLAT, C

; exported and imported units
.DATA
PUBLIC $conventions
$conventions LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC C$u$$i$i
C$u$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC S$u$$i$i
S$u$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	8
		ENDP

; Procedure definition
PUBLIC P$u$$i$i
P$u$$i$i PROC
	; Arguments and local variables
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	8
		ENDP

; Procedure definition
PUBLIC R$u$$i$i
R$u$$i$i PROC
	; Arguments and local variables
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	8
		ENDP

; Procedure definition
PUBLIC None$u$
None$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC One$u$$c
One$u$$c PROC
	; Arguments and local variables
	ARG	c$c: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC Calls$u$$xTCalc$c
Calls$u$$xTCalc$c PROC
	; Arguments and local variables
	ARG	t$xTCalc: DWORD
	ARG	c$c: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; expression
		; procedure call
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		CALL	C$u$$i$i
		ADD	ESP, 8
	; expression
		; procedure call
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		CALL	S$u$$i$i
	; expression
		; procedure call
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, 2
		PUSH	EAX
		CALL	P$u$$i$i
	; expression
		; procedure call
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, 2
		PUSH	EAX
		CALL	R$u$$i$i
	; expression
		; procedure call
		CALL	None$u$
	; expression
		CALL	None$u$
	; expression
		; procedure call
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		CALL	One$u$$c
		ADD	ESP, 4
	; expression
		; procedure call
		MOV	EAX, 122
		MOVZX	EAX, AL
		PUSH	EAX
		CALL	One$u$$c
		ADD	ESP, 4
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TCalc?Cdecl$i$$i$i
		ADD	ESP, 12
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TCalc?Std$i$$i$i
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TCalc?Pas$i$$i$i
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TCalc?Reg$i$$i$i
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	TCalc?Plain$u$
		ADD	ESP, 4
	; expression
		LEA	EAX, [t$xTCalc]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TCalc?StdPlain$u$
		POP	EDI		; restore prior object
@@end:
		RET
		ENDP


; Class definition
TCalc STRUC
		; fields
		; the last item of the structure
		TCalc?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TCalc?$VMT
TCalc?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TCalc?Cdecl$i$$i$i
TCalc?Cdecl$i$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC TCalc?Std$i$$i$i
TCalc?Std$i$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TCalc?Pas$i$$i$i
TCalc?Pas$i$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TCalc?Reg$i$$i$i
TCalc?Reg$i$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TCalc?Plain$u$
TCalc?Plain$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TCalc?StdPlain$u$
TCalc?StdPlain$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	4
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
