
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
EXTRN $system: NEAR

.CODE
EXTRN Halt$u$$i: NEAR

; Procedure definition
PUBLIC Length$i$$s
Length$i$$s PROC
	; Arguments and local variables
	ARG	s$s: DWORD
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


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
