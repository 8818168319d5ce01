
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
PUBLIC $arrays
$arrays LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Arrays$u$
Arrays$u$ PROC
	; Arguments and local variables
	LOCAL	numbers$ai: DWORD
	LOCAL	letters$ac: DWORD
	LOCAL	words$as: DWORD
	LOCAL	one$as: DWORD
	; Procedure body
	; expression
	; constant array initialization
	.DATA
	; ordinal static array data
	VAR1	LABEL	byte
		DD	1
		DD	-2
		DD	300000
		DD	0
		DD	0
	.CODE
		; load array address into EAX
		LEA	EAX, VAR1
		PUSH	EAX
		LEA	EAX, [numbers$ai]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	; constant array initialization
	.DATA
	; ordinal static array data
	VAR2	LABEL	byte
		DB	97
		DB	90
		DB	0
		DB	0
	.CODE
		; load array address into EAX
		LEA	EAX, VAR2
		PUSH	EAX
		LEA	EAX, [letters$ac]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	; constant array initialization
	.DATA
	; string data for static array
	VAR4	LABEL	byte
		DB	"ab", 0
	VAR5	EQU	0
	VAR6	LABEL	byte
		DB	"line", 10, 0
	VAR7	EQU	0
	; array of pointers to string data
	VAR3	LABEL	byte
		DD	VAR4
		DD	VAR5
		DD	VAR6
		DD	VAR7
	.CODE
		; load array address into EAX
		LEA	EAX, VAR3
		PUSH	EAX
		LEA	EAX, [words$as]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
	; constant array initialization
	.DATA
	; string data for static array
	VAR9	LABEL	byte
		DB	"single", 0
	; array of pointers to string data
	VAR8	LABEL	byte
		DD	VAR9
	.CODE
		; load array address into EAX
		LEA	EAX, VAR8
		PUSH	EAX
		LEA	EAX, [one$as]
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
