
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
PUBLIC $shapes
$shapes LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Square$i$$i
Square$i$$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP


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

; Virtual methods table: initialized data
PUBLIC TShape?$VMT
TShape?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TShape?Area$i$

; Procedure definition
PUBLIC TShape?$Create$u$$i$i
TShape?$Create$u$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	x$i: DWORD
	ARG	y$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TShape?Area$i$
TShape?Area$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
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

; Procedure definition
PUBLIC TShape?Move$u$$i$i
TShape?Move$u$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	dx$i: DWORD
	ARG	dy$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
