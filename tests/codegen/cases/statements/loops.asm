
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
PUBLIC $loops
$loops LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Loops$u$$i
Loops$u$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; "while" statement: expression
LBL1:
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
	; "while" statement: decision
		TEST	EAX, EAX
		JZ	LBL2
	; "while" statement: loop body
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
		JMP	LBL1
LBL2:
	; "while" statement: expression
LBL3:
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
	; "while" statement: decision
		TEST	EAX, EAX
		JZ	LBL4
	; "while" statement: loop body
	; "null" statement: no code generated :)
		JMP	LBL3
LBL4:
	; "do-while" statement: body
LBL5:
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		DEC	dword ptr [EAX]
		MOV	EAX, EBX
	; "do-while" statement: expression
LBL6:
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
	; "do-while" statement: decision
		TEST	EAX, EAX
		JNZ	LBL5
LBL7:
	; "while" statement: expression
LBL8:
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
	; "while" statement: decision
		TEST	EAX, EAX
		JZ	LBL9
	; "while" statement: loop body
	; "do-while" statement: body
LBL10:
	; "if" statement: positive branch
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 2
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETE	AL
		TEST	EAX, EAX
		JZ	LBL14
	; "last" statement: jump out of the loop
		JMP	LBL12
		JMP	LBL13
LBL14:
LBL13:
	; "if" statement: positive branch
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 3
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETE	AL
		TEST	EAX, EAX
		JZ	LBL17
	; "next" statement: jump to the next loop iteration
		JMP	LBL11
		JMP	LBL16
LBL17:
LBL16:
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		DEC	dword ptr [EAX]
		MOV	EAX, EBX
	; "do-while" statement: expression
LBL11:
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 5
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETG	AL
	; "do-while" statement: decision
		TEST	EAX, EAX
		JNZ	LBL10
LBL12:
	; "case" statement: control expression
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 1
		POP	EBX
		CMP	EAX, EBX
		JE	LBL20
		MOV	EAX, EBX
		JMP	LBL21
	; "case" statement: labeled branch
LBL20:
	; "last" statement: jump out of the loop
		JMP	LBL9
		JMP	LBL19
LBL21:
	; "case" statement: "other" branch
	; "next" statement: jump to the next loop iteration
		JMP	LBL8
LBL19:
	; expression
		LEA	EAX, [x$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		DEC	dword ptr [EAX]
		MOV	EAX, EBX
		JMP	LBL8
LBL9:
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
