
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
PUBLIC $simple
$simple LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Value$i$$i
Value$i$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 2
		MOV	EBX, EAX
		POP	EAX
		IMUL	EBX
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC Nothing$u$$i
Nothing$u$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
	; "asm" statement (code copied from the source file)
mov eax, [ebp + 8]
       nop
	; "asm" statement (code copied from the source file)
int 3
	; expression
		; procedure call
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	Value$i$$i
		ADD	ESP, 4
	; "if" statement: positive branch
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL2
	; ret statement
		JMP	@@end
		JMP	LBL1
LBL2:
LBL1:
	; expression
		LEA	EAX, [a$i]
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
