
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
PUBLIC $case_statement
$case_statement LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Select$i$$i$c
Select$i$$i$c PROC
	; Arguments and local variables
	ARG	k$i: DWORD
	ARG	c$c: DWORD
	LOCAL	Result$i: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; "case" statement: control expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 1
		POP	EBX
		CMP	EAX, EBX
		JE	LBL2
		MOV	EAX, EBX
		PUSH	EAX
		MOV	EAX, 3
		PUSH	EAX
		MOV	EAX, 5
		MOV	ECX, EAX
		POP	EBX
		POP	EAX
		CMP	EAX, EBX
		JL	LBL4
		CMP	EAX, ECX
		JG	LBL4
		JMP	LBL2
LBL4:		; end of ".." construct
		JMP	LBL3
	; "case" statement: labeled branch
LBL2:
	; expression
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL1
LBL3:
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 7
		POP	EBX
		CMP	EAX, EBX
		JE	LBL5
		MOV	EAX, EBX
		JMP	LBL6
	; "case" statement: labeled branch
LBL5:
	; expression
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL1
LBL6:
	; "case" statement: "other" branch
	; expression
		MOV	EAX, 3
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
LBL1:
	; "case" statement: control expression
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 97
		MOVZX	EAX, AL
		PUSH	EAX
		MOV	EAX, 122
		MOVZX	EAX, AL
		MOV	ECX, EAX
		POP	EBX
		POP	EAX
		CMP	EAX, EBX
		JL	LBL12
		CMP	EAX, ECX
		JG	LBL12
		JMP	LBL10
LBL12:		; end of ".." construct
		PUSH	EAX
		MOV	EAX, 95
		MOVZX	EAX, AL
		POP	EBX
		CMP	EAX, EBX
		JE	LBL10
		MOV	EAX, EBX
		JMP	LBL11
	; "case" statement: labeled branch
LBL10:
	; expression
		MOV	EAX, 4
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL9
LBL11:
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 48
		MOVZX	EAX, AL
		POP	EBX
		CMP	EAX, EBX
		JE	LBL13
		MOV	EAX, EBX
		JMP	LBL14
	; "case" statement: labeled branch
LBL13:
	; expression
		MOV	EAX, 5
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL9
LBL14:
LBL9:
	; "case" statement: control expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
	; "case" statement: label expression
		PUSH	EAX
		MOV	EAX, 2
		POP	EBX
		CMP	EAX, EBX
		JE	LBL18
		MOV	EAX, EBX
		JMP	LBL19
	; "case" statement: labeled branch
LBL18:
	; ret statement
		MOV	EAX, 1
		MOV	[Result$i], EAX
		JMP	@@end
		JMP	LBL17
LBL19:
LBL17:
	; ret statement
		LEA	EAX, [x$i]
		; get value
		MOV	EAX, [EAX]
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
