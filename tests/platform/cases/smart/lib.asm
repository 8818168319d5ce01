
; A unit "Lib" with smart-linking sections, in the form of the generator's output with -s.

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
PUBLIC $Lib
$Lib LABEL byte

; done smart linking
endif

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
PUBLIC Lib_Twice$i$$i
Lib_Twice$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		MOV	EAX, [n$i]
		ADD	EAX, EAX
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
PUBLIC Lib_Quad$i$$i
Lib_Quad$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		MOV	EAX, [n$i]
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN Lib_Twice$i$$i: NEAR
	endif
		CALL	Lib_Twice$i$$i
		ADD	ESP, 4
		PUSH	EAX
		CALL	Lib_Twice$i$$i
		ADD	ESP, 4
		MOV	[Result$i], EAX
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; done smart linking
endif

ENDIF
		END
