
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
PUBLIC $assignments
$assignments LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Assign$u$$i
Assign$u$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	LOCAL	x$i: DWORD
	LOCAL	y$i: DWORD
	LOCAL	s$s: DWORD
	; Procedure body
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [y$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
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
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	CL, BL
		SHL	dword ptr [EAX], CL
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	CL, BL
		SHR	dword ptr [EAX], CL
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	ECX, ECX
		MOV	ECX, 0
		SETNZ	CL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		AND	CL, BL
		MOV	[EAX], ECX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	ECX, [EAX]
		TEST	ECX, ECX
		MOV	ECX, 0
		SETNZ	CL
		TEST	EBX, EBX
		MOV	EBX, 0
		SETNZ	BL
		OR	CL, BL
		MOV	[EAX], ECX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		SUB	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		IMUL	EBX
		MOV	[EDI], EAX
		MOV	EAX, EDI
		POP	EDI
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		CDQ
		IDIV	EBX
		MOV	[EDI], EAX
		MOV	EAX, EDI
		POP	EDI
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		CDQ
		IDIV	EBX
		MOV	EAX, EDX
		MOV	[EDI], EAX
		MOV	EAX, EDI
		POP	EDI
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		AND	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		OR	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		XOR	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [x$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		LEA	EAX, [y$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	.DATA
	VAR1	LABEL	byte
		DB	"t", 0
	.CODE
		LEA	EAX, VAR1
		PUSH	EAX
		LEA	EAX, [s$s]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		MOV	EAX, 99
		MOVZX	EAX, AL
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
