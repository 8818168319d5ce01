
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

; smart linking technology support
SYMBOL_COUNT equ 1
;NOWARN MCP

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_1
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; exported and imported units
.DATA
PUBLIC $smart_empty
$smart_empty LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

; done smart linking
endif

.CODE


ENDIF
		END

; End of file.
; -----------------------------------------------------------------
