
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
PUBLIC $compound_char
$compound_char LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Chars$u$$i$c
Chars$u$$i$c PROC
	; Arguments and local variables
	ARG	v$i: DWORD
	ARG	d$c: DWORD
	LOCAL	c$c: DWORD
	; Procedure body
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	CL, BL
		SHL	byte ptr [EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	CL, BL
		SHR	byte ptr [EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	CL, CL
		MOV	ECX, 0
		SETNZ	CL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		AND	CL, BL
		MOV	[EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	CL, CL
		MOV	ECX, 0
		SETNZ	CL
		TEST	BL, BL
		MOV	EBX, 0
		SETNZ	BL
		AND	CL, BL
		MOV	[EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	CL, CL
		MOV	ECX, 0
		SETNZ	CL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		OR	CL, BL
		MOV	[EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	CL, CL
		MOV	ECX, 0
		SETNZ	CL
		TEST	BL, BL
		MOV	EBX, 0
		SETNZ	BL
		OR	CL, BL
		MOV	[EAX], CL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		ADD	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		SUB	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		AND	EAX, 0FFh
		AND	EBX, 0FFh
		IMUL	EBX
		MOV	[EDI], AL
		MOV	EAX, EDI
		POP	EDI
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		AND	EAX, 0FFh
		AND	EBX, 0FFh
		CDQ
		IDIV	EBX
		MOV	[EDI], AL
		MOV	EAX, EDI
		POP	EDI
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		AND	EAX, 0FFh
		CDQ
		IDIV	EBX
		MOV	EAX, EDX
		MOV	[EDI], AL
		MOV	EAX, EDI
		POP	EDI
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		AND	EAX, 0FFh
		AND	EBX, 0FFh
		CDQ
		IDIV	EBX
		MOV	EAX, EDX
		MOV	[EDI], AL
		MOV	EAX, EDI
		POP	EDI
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		AND	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [d$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		OR	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		XOR	[EAX], BL
		MOV	AL, [EAX]
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
