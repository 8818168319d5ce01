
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
SYMBOL_COUNT equ 8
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
PUBLIC $smart_calls
$smart_calls LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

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
PUBLIC Count$i$$i
Count$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; "if" statement: positive branch
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		TEST	EAX, EAX
		JZ	LBL2
	; ret statement
		; procedure call
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		SUB	EAX, EBX
		PUSH	EAX
		CALL	Count$i$$i
		ADD	ESP, 4
		MOV	[Result$i], EAX
		JMP	@@end
		JMP	LBL1
LBL2:
LBL1:
	; ret statement
		MOV	EAX, 0
		MOV	[Result$i], EAX
		JMP	@@end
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
PUBLIC Run$u$
Run$u$ PROC
	; Arguments and local variables
	LOCAL	d$xTDerived: DWORD
	; Procedure body
	; expression
		; new statement (object type)
		MOV	EAX, TDerived.TDerived?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
	ifdef SMART_LINKING
		EXTRN TDerived?$VMT: NEAR
	endif
		LEA	EBX, TDerived?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		; call constructor (returns this)
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN TDerived?$Create$u$: NEAR
	endif
		CALL	TDerived?$Create$u$
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [d$xTDerived]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [d$xTDerived]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
	ifdef SMART_LINKING
		EXTRN TDerived?Show$u$: NEAR
	endif
		CALL	[EAX + ?TDerived?Show$u$]
		ADD	ESP, 4
	; expression
		; procedure call
		MOV	EAX, 3
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN Count$i$$i: NEAR
	endif
		CALL	Count$i$$i
		ADD	ESP, 4
	; del statement
		LEA	EAX, [d$xTDerived]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
@@end:
		RET
		ENDP

; done smart linking
endif


; Class definition
TBase STRUC
		; fields
		; the last item of the structure
		TBase?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TBase?Show$u$ = 4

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

; Virtual methods table: initialized data
PUBLIC TBase?$VMT
TBase?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
	ifdef SMART_LINKING
		EXTRN TBase?Show$u$: NEAR
	endif
		DD TBase?Show$u$

; done smart linking
endif

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_5
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Procedure definition
PUBLIC TBase?Show$u$
TBase?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; done smart linking
endif

; Class definition
TDerived STRUC
		; fields
		; the last item of the structure
		TDerived?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TDerived?Show$u$ = 4

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_6
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Virtual methods table: initialized data
PUBLIC TDerived?$VMT
TDerived?$VMT LABEL byte
		; parent class VMT
	ifdef SMART_LINKING
		EXTRN TBase?$VMT: NEAR
	endif
		DD TBase?$VMT
		; virtual methods
	ifdef SMART_LINKING
		EXTRN TDerived?Show$u$: NEAR
	endif
		DD TDerived?Show$u$

; done smart linking
endif

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_7
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Procedure definition
PUBLIC TDerived?Show$u$
TDerived?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN TDerived?$VMT: NEAR
	endif
		LEA	EAX, TDerived?$VMT
		; get parent VMT
		MOV	EAX, [EAX]
	ifdef SMART_LINKING
		EXTRN TBase?Show$u$: NEAR
	endif
		CALL	[EAX + ?TBase?Show$u$]
		ADD	ESP, 4
@@end:
		RET
		ENDP

; done smart linking
endif

; init smart linking
EMIT_BODY = 0
ifdef SMART_LINKING
  ifdef SYMBOL_8
    EMIT_BODY = 1
  endif
else
  EMIT_BODY = 1
endif

if EMIT_BODY

; Procedure definition
PUBLIC TDerived?$Create$u$
TDerived?$Create$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; done smart linking
endif

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
