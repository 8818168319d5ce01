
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
PUBLIC $literals_loads
$literals_loads LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Loads$u$$i$c$s
Loads$u$$i$c$s PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$c: DWORD
	ARG	t$s: DWORD
	LOCAL	i$i: DWORD
	LOCAL	c$c: DWORD
	LOCAL	f$f: DWORD
	LOCAL	s$s: DWORD
	; Procedure body
	; expression
		MOV	EAX, 7
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		MOV	EAX, 65
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
	; expression
		XOR	EAX, EAX		; null
		PUSH	EAX
		LEA	EAX, [s$s]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	.DATA
	VAR1	LABEL	byte
		DB	"twice", 0
	.CODE
		LEA	EAX, VAR1
		PUSH	EAX
		LEA	EAX, [s$s]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	.DATA
	VAR2	LABEL	byte
		DB	"twice", 0
	.CODE
		LEA	EAX, VAR2
		PUSH	EAX
		LEA	EAX, [s$s]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [b$c]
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
		LEA	EAX, [c$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [i$i]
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
		LEA	EAX, [f$f]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; [] operation
		LEA	EAX, [t$s]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		ADD	EAX, EBX
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [i$i]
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
