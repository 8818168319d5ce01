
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
PUBLIC $strings
$strings LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Show$u$$s
Show$u$$s PROC
	; Arguments and local variables
	ARG	s$s: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC Texts$u$
Texts$u$ PROC
	; Arguments and local variables
	; Procedure body
	; expression
		; procedure call
	.DATA
	VAR1	LABEL	byte
		DB	"Hello", 0
	.CODE
		LEA	EAX, VAR1
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR2	LABEL	byte
		DB	0
	.CODE
		LEA	EAX, VAR2
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR3	LABEL	byte
		DB	"say ", 34, "hi", 34, 10, 0
	.CODE
		LEA	EAX, VAR3
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR4	LABEL	byte
		DB	9, "ï", 240, 255, 0
	.CODE
		LEA	EAX, VAR4
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR5	LABEL	byte
		DB	"12345678901234567890123456789012345678901234567890"
		DB	0
	.CODE
		LEA	EAX, VAR5
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR6	LABEL	byte
		DB	"12345678901234567890123456789012345678901234567890"
		DB	"12345678901234567890123456789012345678901234567890"
		DB	"12345678901234567890", 0
	.CODE
		LEA	EAX, VAR6
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
	; expression
		; procedure call
	.DATA
	VAR7	LABEL	byte
		DB	"Hello", 0
	.CODE
		LEA	EAX, VAR7
		PUSH	EAX
		CALL	Show$u$$s
		ADD	ESP, 4
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
