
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
PUBLIC $units_section
$units_section LABEL byte
EXTRN $system: NEAR
EXTRN $strings: NEAR

.CODE
EXTRN Halt$u$$i: NEAR
EXTRN Length$i$$s: NEAR

; Procedure definition
PUBLIC Use$u$
Use$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
