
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
PUBLIC $binary
$binary LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC F$i$
F$i$ PROC
	; Arguments and local variables
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, 1
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC G$i$
G$i$ PROC
	; Arguments and local variables
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, 0
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC Binary$u$$i$i$c$c
Binary$u$$i$i$c$c PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	ARG	c$c: DWORD
	ARG	d$c: DWORD
	LOCAL	x$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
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
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		SUB	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		IMUL	EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CDQ
		IDIV	EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CDQ
		IDIV	EBX
		MOV	EAX, EDX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		AND	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		OR	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		XOR	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		MOV	CL, BL
		SHL	EAX, CL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		MOV	CL, BL
		SHR	EAX, CL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		TEST	EAX, EAX
		MOV	EAX, 0
		SETNZ	AL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		AND	AL, BL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		OR	EAX, EBX
		TEST	EAX, EAX
		MOV	EAX, 0
		SETNZ	AL
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		CALL	F$i$
		PUSH	EAX
		; procedure call
		CALL	G$i$
		MOV	EBX, EAX
		POP	EAX
		TEST	EAX, EAX
		MOV	EAX, 0
		SETNZ	AL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		AND	AL, BL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETNE	AL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETGE	AL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETLE	AL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETG	AL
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
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		MOV	EBX, EAX
		POP	EAX
		AND	EAX, 0FFh
		AND	EBX, 0FFh
		CMP	EAX, EBX
		MOV	EAX, 0
		SETE	AL
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		AND	EAX, 0FFh
		ADD	EAX, EBX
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
		PUSH	EAX
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		MOV	EBX, EAX
		POP	EAX
		AND	EBX, 0FFh
		SUB	EAX, EBX
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
