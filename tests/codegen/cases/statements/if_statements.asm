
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
PUBLIC $if_statements
$if_statements LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Branches$u$$i$i
Branches$u$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; "if" statement: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL2
	; expression
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL1
LBL2:
LBL1:
	; "if" statement: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL5
	; expression
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL4
LBL5:
	; "if" statement: negative branch
	; expression
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL4:
	; "if" statement: positive branch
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
		JZ	LBL8
	; expression
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL7
LBL8:
	; "if" statement: positive branch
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
		JZ	LBL9
	; expression
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL7
LBL9:
	; "if" statement: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL10
	; expression
		MOV	EAX, 3
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL7
LBL10:
	; "if" statement: negative branch
	; expression
		MOV	EAX, 4
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL7:
	; "if" statement: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL13
	; "if" statement: positive branch
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL15
	; expression
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL14
LBL15:
	; "if" statement: negative branch
	; expression
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL14:
		JMP	LBL12
LBL13:
	; "if" statement: negative branch
	; expression
		MOV	EAX, 3
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		MOV	EAX, 4
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL12:
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
