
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
PUBLIC $unary_increments
$unary_increments LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Unary$u$$i
Unary$u$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	LOCAL	x$i: DWORD
	LOCAL	y$i: DWORD
	LOCAL	c$c: DWORD
	LOCAL	v$ai: DWORD
	LOCAL	b$xTBox: DWORD
	; Procedure body
	; expression
		; procedure call
		MOV	EAX, 3
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [v$ai]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		; unary operation
		NOT	EAX
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		; unary operation
		NEG	EAX
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		; unary operation
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		; unary operation
		TEST	EAX, EAX
		MOV	EAX, 0
		SETE	AL
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		; unary operation
		NEG	EAX
		; unary operation
		NEG	EAX
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		DEC	dword ptr [EAX]
		MOV	EAX, EBX
	; expression
		LEA	EAX, [x$i]
		; prefix inc/dec operation
		INC	dword ptr [EAX]
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [y$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [x$i]
		; prefix inc/dec operation
		DEC	dword ptr [EAX]
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [y$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [c$c]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	byte ptr [EAX]
		MOV	EAX, EBX
	; expression
		LEA	EAX, [c$c]
		; prefix inc/dec operation
		DEC	byte ptr [EAX]
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
	; expression
		MOV	EAX, 1
		PUSH	EAX
		; [] operation
		LEA	EAX, [v$ai]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
	; expression
		LEA	EAX, [b$xTBox]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TBox.TBox?Count$i]
		; prefix inc/dec operation
		INC	dword ptr [EAX]
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [y$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
		PUSH	EAX
		LEA	EAX, [a$i]
		; prefix inc/dec operation
		INC	dword ptr [EAX]
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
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
TBox STRUC
		; fields
		TBox?Count$i DD ?
		; the last item of the structure
		TBox?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TBox?$VMT
TBox?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
