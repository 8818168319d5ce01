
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
SYMBOL_COUNT equ 4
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
PUBLIC $imported_smart
$imported_smart LABEL byte
EXTRN $shapes: NEAR

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

; done smart linking
endif

.CODE
EXTRN Square$i$$i: NEAR


; Class definition
TShape STRUC
		; fields
		TShape?X$i DD ?
		TShape?Y$i DD ?
		; the last item of the structure
		TShape?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TShape?Area$i$ = 4

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_2
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Virtual methods table is external
EXTRN TShape?$VMT: DWORD

; done smart linking
endif
EXTRN TShape?$Create$u$$i$i: NEAR
EXTRN TShape?Area$i$: NEAR
EXTRN TShape?Move$u$$i$i: NEAR

; Class definition
TSquare STRUC
		; fields
		TShape?X$i DD ?
		TShape?Y$i DD ?
		; the last item of the structure
		TSquare?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TSquare?Area$i$ = 4

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_3
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Virtual methods table: initialized data
PUBLIC TSquare?$VMT
TSquare?$VMT LABEL byte
		; parent class VMT
	ifdef SMART_LINKING
		EXTRN TShape?$VMT: NEAR
	endif
		DD TShape?$VMT
		; virtual methods
	ifdef SMART_LINKING
		EXTRN TSquare?Area$i$: NEAR
	endif
		DD TSquare?Area$i$

; done smart linking
endif

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_4
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Procedure definition
PUBLIC TSquare?Area$i$
TSquare?Area$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, 4
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; done smart linking
endif

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
