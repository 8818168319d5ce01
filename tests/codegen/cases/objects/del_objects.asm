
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
PUBLIC $del_objects
$del_objects LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Free$u$$s$xTOwned$xTShape
Free$u$$s$xTOwned$xTShape PROC
	; Arguments and local variables
	ARG	s$s: DWORD
	ARG	o$xTOwned: DWORD
	ARG	sh$xTShape: DWORD
	LOCAL	counts$ai: DWORD
	LOCAL	items$axTPlain: DWORD
	LOCAL	p$xTPlain: DWORD
	; Procedure body
	; expression
		; procedure call
		MOV	EAX, 4
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [counts$ai]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		MOV	EAX, 2
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [items$axTPlain]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; new statement (object type)
		MOV	EAX, TPlain.TPlain?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TPlain?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		PUSH	EAX
		LEA	EAX, [p$xTPlain]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; del statement
		LEA	EAX, [s$s]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [counts$ai]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		MOV	EAX, 1
		PUSH	EAX
		; [] operation
		LEA	EAX, [items$axTPlain]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [p$xTPlain]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [o$xTOwned]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; call destructor
		PUSH	EAX
		CALL	TOwned?$u$
		ADD	ESP, 4
		POP	EAX
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [o$xTOwned]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TOwned.TOwned?Part$xTPlain]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [sh$xTShape]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; call destructor
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TShape?$u$]
		ADD	ESP, 4
		POP	EAX
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
	; del statement
		LEA	EAX, [sh$xTShape]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	TShape?Next$xTShape$
		ADD	ESP, 4
		PUSH	EAX
		; call destructor
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TShape?$u$]
		ADD	ESP, 4
		POP	EAX
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
@@end:
		RET
		ENDP


; Class definition
TPlain STRUC
		; fields
		TPlain?A$i DD ?
		; the last item of the structure
		TPlain?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TPlain?$VMT
TPlain?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Class definition
TOwned STRUC
		; fields
		TOwned?Part$xTPlain DD ?
		; the last item of the structure
		TOwned?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TOwned?$VMT
TOwned?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TOwned?$u$
TOwned?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; del statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TOwned.TOwned?Part$xTPlain]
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

; Procedure definition
PUBLIC TOwned?Drop$u$
TOwned?Drop$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; del statement
		MOV	EAX, [?This]
		PUSH	EAX
		; call destructor
		PUSH	EAX
		CALL	TOwned?$u$
		ADD	ESP, 4
		POP	EAX
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
@@end:
		RET
		ENDP

; Class definition
TShape STRUC
		; fields
		; the last item of the structure
		TShape?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TShape?$u$ = 4

; Virtual methods table: initialized data
PUBLIC TShape?$VMT
TShape?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TShape?$u$

; Procedure definition
PUBLIC TShape?$u$
TShape?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TShape?Next$xTShape$
TShape?Next$xTShape$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$xTShape: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		MOV	[Result$xTShape], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$xTShape]
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
