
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
PUBLIC $if_expression
$if_expression LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Choose$i$$i$i
Choose$i$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	Result$i: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; expression
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL2
		MOV	EAX, 1
		JMP	LBL1
LBL2:
		; "if" operation: negative branch
		MOV	EAX, 2
LBL1:
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETG	AL
		TEST	EAX, EAX
		JZ	LBL5
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		JMP	LBL4
LBL5:
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
		TEST	EAX, EAX
		JZ	LBL6
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		JMP	LBL4
LBL6:
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL7
		MOV	EAX, 0
		JMP	LBL4
LBL7:
		; "if" operation: negative branch
		MOV	EAX, 1
		; unary operation
		NEG	EAX
LBL4:
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL10
		; "if" operation: positive branch
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL12
		MOV	EAX, 1
		JMP	LBL11
LBL12:
		; "if" operation: negative branch
		MOV	EAX, 2
LBL11:
		JMP	LBL9
LBL10:
		; "if" operation: negative branch
		MOV	EAX, 3
LBL9:
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL16
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		JMP	LBL15
LBL16:
		; "if" operation: negative branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETGE	AL
LBL15:
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; ret statement
		; "if" operation: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL19
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		JMP	LBL18
LBL19:
		; "if" operation: negative branch
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
LBL18:
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
