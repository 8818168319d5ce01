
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
PUBLIC $startup_main
$startup_main LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Main$u$
Main$u$ PROC
	; Arguments and local variables
	LOCAL	Main$xTApp: DWORD
	; Procedure body
	; expression
		; new statement (object type)
		MOV	EAX, TApp.TApp?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TApp?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		PUSH	EAX
		LEA	EAX, [Main$xTApp]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [Main$xTApp]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	TApp?Main$u$
		ADD	ESP, 4
	; del statement
		LEA	EAX, [Main$xTApp]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; call destructor
		PUSH	EAX
		CALL	TApp?$u$
		ADD	ESP, 4
		POP	EAX
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
@@end:
		RET
		ENDP


; Class definition
TApp STRUC
		; fields
		; the last item of the structure
		TApp?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TApp?$VMT
TApp?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TApp?Main$u$
TApp?Main$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TApp?$u$
TApp?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
