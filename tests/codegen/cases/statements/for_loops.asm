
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
PUBLIC $for_loops
$for_loops LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Loops$u$$i
Loops$u$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	x$i: DWORD
	LOCAL	i$i: DWORD
	LOCAL	j$i: DWORD
	; Procedure body
	; pascal-style "for" statement: initialization
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		MOV	[EAX], EBX
	; pascal-style "for" statement: decision
LBL1:
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		CMP	EAX, EBX
		JG	LBL2
	; pascal-style "for" statement: loop body
	; expression
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; pascal-style "for" statement: next iteration
LBL3:
		LEA	EAX, [i$i]
		INC	dword ptr [EAX]
		JMP	LBL1
LBL2:
	; pascal-style "for" statement: initialization
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		MOV	[EAX], EBX
	; pascal-style "for" statement: decision
LBL4:
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		CMP	EAX, EBX
		JL	LBL5
	; pascal-style "for" statement: loop body
	; "if" statement: positive branch
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 5
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETE	AL
		TEST	EAX, EAX
		JZ	LBL8
	; "next" statement: jump to the next loop iteration
		JMP	LBL6
		JMP	LBL7
LBL8:
LBL7:
	; expression
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		SUB	[EAX], EBX
		MOV	EAX, [EAX]
	; pascal-style "for" statement: next iteration
LBL6:
		LEA	EAX, [i$i]
		DEC	dword ptr [EAX]
		JMP	LBL4
LBL5:
	; pascal-style "for" statement: decision
LBL10:
		MOV	EAX, 10
		PUSH	EAX
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		CMP	EAX, EBX
		JG	LBL11
	; pascal-style "for" statement: loop body
	; "null" statement: no code generated :)
	; pascal-style "for" statement: next iteration
LBL12:
		LEA	EAX, [i$i]
		INC	dword ptr [EAX]
		JMP	LBL10
LBL11:
	; c-style "for" statement: initialization
	; expression
		MOV	EAX, 0
		PUSH	EAX
		LEA	EAX, [j$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL13:
	; c-style "for" statement: decision
		LEA	EAX, [j$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
		TEST	EAX, EAX
		JZ	LBL14
	; c-style "for" statement: loop body
	; "if" statement: positive branch
		LEA	EAX, [j$i]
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
		JZ	LBL17
	; "next" statement: jump to the next loop iteration
		JMP	LBL15
		JMP	LBL16
LBL17:
LBL16:
	; expression
		LEA	EAX, [j$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; c-style "for" statement: next iteration
LBL15:
	; expression
		LEA	EAX, [j$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
		JMP	LBL13
LBL14:
	; c-style "for" statement: initialization
	; "null" statement: no code generated :)
LBL19:
	; c-style "for" statement: decision
		MOV	EAX, 1
		TEST	EAX, EAX
		JZ	LBL20
	; c-style "for" statement: loop body
	; "last" statement: jump out of the loop
		JMP	LBL20
	; c-style "for" statement: next iteration
LBL21:
	; "null" statement: no code generated :)
		JMP	LBL19
LBL20:
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
