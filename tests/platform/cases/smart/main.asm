
; The main unit importing "lib" (written in lower case, as the importer does), with
; smart-linking sections; the imported procedures are declared outside the sections.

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
SYMBOL_COUNT equ 3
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
PUBLIC $main
$main LABEL byte
EXTRN $lib: NEAR

; done smart linking
endif

.CODE
EXTRN LIB_TWICE$I$$I: NEAR
EXTRN lib_quad$i$$i: NEAR
.MODEL FLAT, STDCALL
.CODE
EXTRN v02_exit: NEAR

.MODEL FLAT, C
.CODE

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

; Procedure definition
PUBLIC Plus1$i$$i
Plus1$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		MOV	EAX, [n$i]
		INC	EAX
		MOV	[Result$i], EAX
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; done smart linking
endif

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

; Procedure definition
PUBLIC Main$u$
Main$u$ PROC
	; Arguments and local variables
	; Procedure body
		MOV	EAX, 5
		PUSH	EAX
		CALL	Lib_Quad$i$$i
		ADD	ESP, 4
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN Plus1$i$$i: NEAR
	endif
		CALL	Plus1$i$$i
		ADD	ESP, 4
		PUSH	EAX
		CALL	V02_EXIT
@@end:
		RET
		ENDP

; done smart linking
endif

ENDIF
		END
