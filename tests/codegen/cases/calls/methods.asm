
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
PUBLIC $methods
$methods LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Fact$i$$i
Fact$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; "if" statement: positive branch
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL2
	; ret statement
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; procedure call
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		SUB	EAX, EBX
		PUSH	EAX
		CALL	Fact$i$$i
		ADD	ESP, 4
		MOV	EBX, EAX
		POP	EAX
		IMUL	EBX
		MOV	[Result$i], EAX
		JMP	@@end
		JMP	LBL1
LBL2:
LBL1:
	; ret statement
		MOV	EAX, 1
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC Use$u$$xTItem
Use$u$$xTItem PROC
	; Arguments and local variables
	ARG	item$xTItem: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TItem?Show$u$]
		ADD	ESP, 4
	; expression
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TItem?Show$u$]
		ADD	ESP, 4
		POP	EDI		; restore prior object
	; expression
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 3
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Grow$i$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Grow$i$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Follow$xTItem$
		ADD	ESP, 4
		POP	EDI		; restore prior object
		LEA	EAX, [EAX.TItem.TItem?Size$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	TItem?Follow$xTItem$
		ADD	ESP, 4
		PUSH	EAX
		CALL	TItem?Follow$xTItem$
		ADD	ESP, 4
		PUSH	EAX
		CALL	TItem?Twice$i$
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		MOV	EAX, 5
		PUSH	EAX
		CALL	Fact$i$$i
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		RET
		ENDP


; Class definition
TItem STRUC
		; fields
		TItem?Size$i DD ?
		TItem?Next$xTItem DD ?
		; the last item of the structure
		TItem?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TItem?Show$u$ = 4

; Virtual methods table: initialized data
PUBLIC TItem?$VMT
TItem?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TItem?Show$u$

; Procedure definition
PUBLIC TItem?Grow$i$$i
TItem?Grow$i$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	by$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [by$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TItem.TItem?Size$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TItem.TItem?Size$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC TItem?Show$u$
TItem?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TItem?Twice$i$
TItem?Twice$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TItem?Show$u$]
		ADD	ESP, 4
	; expression
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TItem?Show$u$]
		ADD	ESP, 4
		POP	EDI		; restore prior object
	; ret statement
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Grow$i$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Grow$i$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
		PUSH	EAX
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TItem?Grow$i$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC TItem?Follow$xTItem$
TItem?Follow$xTItem$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$xTItem: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TItem.TItem?Next$xTItem]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$xTItem], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$xTItem]
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
