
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
SYMBOL_COUNT equ 6
;NOWARN MCP
;@file "debug_marks.v02"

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
PUBLIC $debug_marks
$debug_marks LABEL byte
EXTRN $system: NEAR

; done smart linking
endif

.CODE
.MODEL FLAT, STDCALL
.CODE
EXTRN v02_write: NEAR
EXTRN v02_putc: NEAR
EXTRN v02_getc: NEAR
EXTRN v02_fgetc: NEAR
EXTRN v02_exit: NEAR
EXTRN v02_argc: NEAR
EXTRN v02_argv: NEAR
.MODEL FLAT, C
.CODE
EXTRN Length$i$$s: NEAR
EXTRN IntToStr$s$$i: NEAR
EXTRN StrToInt$i$$s: NEAR
EXTRN Write$u$$s: NEAR
EXTRN Write$u$$c: NEAR
EXTRN Write$u$$i: NEAR
EXTRN WriteLn$u$: NEAR
EXTRN WriteLn$u$$s: NEAR
EXTRN WriteLn$u$$c: NEAR
EXTRN WriteLn$u$$i: NEAR
EXTRN WriteErr$u$$s: NEAR
EXTRN FileReadLn$s$$i: NEAR
EXTRN ReadLn$s$: NEAR
.MODEL FLAT, STDCALL
.CODE
EXTRN v02_fopen: NEAR
EXTRN v02_fclose: NEAR
EXTRN v02_fexists: NEAR
EXTRN v02_fdelete: NEAR
.MODEL FLAT, C
.CODE
EXTRN FileWrite$u$$i$s: NEAR
EXTRN FileWrite$u$$i$c: NEAR
EXTRN FileWrite$u$$i$i: NEAR
EXTRN FileWriteLn$u$$i$s: NEAR
EXTRN Copy$s$$s: NEAR
EXTRN Concat$s$$s$s: NEAR
EXTRN Compare$i$$s$s: NEAR
EXTRN Equal$i$$s$s: NEAR
EXTRN Pos$i$$s$s: NEAR
EXTRN Sub$s$$s$i$i: NEAR
EXTRN UpperCase$s$$s: NEAR
EXTRN LowerCase$s$$s: NEAR
EXTRN IsBlank$i$$c: NEAR
EXTRN Trim$s$$s: NEAR
EXTRN CharToStr$s$$c: NEAR
EXTRN StrToIntDef$i$$s$i: NEAR
EXTRN ArgCount$i$: NEAR
EXTRN Arg$s$$i: NEAR
EXTRN Halt$u$$i: NEAR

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
	;@line 6

; Procedure definition
PUBLIC Later$i$$i
Later$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	;@line 22
	; ret statement
		LEA	EAX, [n$i]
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
	;@line 8

; Procedure definition
PUBLIC First$i$$i
First$i$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$i: DWORD
	LOCAL	i$i: DWORD
	LOCAL	total$i: DWORD
	; Procedure body
	;@line 10
	; expression
		MOV	EAX, 0
		PUSH	EAX
		LEA	EAX, [total$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	;@line 11
	; pascal-style "for" statement: initialization
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		MOV	[EAX], EBX
	;@line 11
	; pascal-style "for" statement: decision
LBL1:
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		CMP	EAX, EBX
		JG	LBL2
	; pascal-style "for" statement: loop body
	;@line 11
	; expression
		; procedure call
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
	ifdef SMART_LINKING
		EXTRN Later$i$$i: NEAR
	endif
		CALL	Later$i$$i
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [total$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	;@line 11
	; pascal-style "for" statement: next iteration
LBL3:
		LEA	EAX, [i$i]
		INC	dword ptr [EAX]
		JMP	LBL1
LBL2:
	;@line 12
	; "while" statement: expression
LBL4:
		LEA	EAX, [total$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 100
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETG	AL
	; "while" statement: decision
		TEST	EAX, EAX
		JZ	LBL5
	; "while" statement: loop body
	;@line 12
	; expression
		MOV	EAX, 100
		PUSH	EAX
		LEA	EAX, [total$i]
		POP	EBX
		; assignment
		SUB	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL4
LBL5:
	;@line 13
	; "do-while" statement: body
LBL6:
	;@line 14
	; expression
		LEA	EAX, [total$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
	;@line 15
	; "do-while" statement: expression
LBL7:
		LEA	EAX, [total$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 3
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
	; "do-while" statement: decision
		TEST	EAX, EAX
		JNZ	LBL6
LBL8:
	;@line 16
	; c-style "for" statement: initialization
	;@line 16
	; expression
		MOV	EAX, 0
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	;@line 16
LBL9:
	; c-style "for" statement: decision
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 2
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
		TEST	EAX, EAX
		JZ	LBL10
	; c-style "for" statement: loop body
	;@line 17
	; expression
		LEA	EAX, [i$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [total$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; c-style "for" statement: next iteration
LBL11:
	;@line 16
	; expression
		LEA	EAX, [i$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
		JMP	LBL9
LBL10:
	;@line 19
	; ret statement
		LEA	EAX, [total$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; done smart linking
endif


; Class definition
TObject STRUC
		; fields
		; the last item of the structure
		TObject?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TObject?$u$ = 4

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

; Virtual methods table is external
EXTRN TObject?$VMT: DWORD

; done smart linking
endif
EXTRN TObject?$u$: NEAR

; Class definition
TCounter STRUC
		; fields
		TCounter?Count$i DD ?
		; the last item of the structure
		TCounter?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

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

; Virtual methods table: initialized data
PUBLIC TCounter?$VMT
TCounter?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; done smart linking
endif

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
	;@line 26

; Procedure definition
PUBLIC TCounter?Add$u$$i
TCounter?Add$u$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	step$i: DWORD
	; Procedure body
	;@line 27
	; expression
		LEA	EAX, [step$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TCounter.TCounter?Count$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	;@line 28
	; "if" statement: positive branch
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TCounter.TCounter?Count$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 10
		MOV	EBX, EAX
		POP	EAX
		CMP	EAX, EBX
		MOV	EAX, 0
		SETG	AL
		TEST	EAX, EAX
		JZ	LBL13
	;@line 29
	; expression
		MOV	EAX, 0
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TCounter.TCounter?Count$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
		JMP	LBL12
LBL13:
LBL12:
@@end:
		RET
		ENDP

; done smart linking
endif

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
