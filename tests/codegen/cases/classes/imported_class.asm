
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
PUBLIC $imported_class
$imported_class LABEL byte
EXTRN $shapes: NEAR

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE
EXTRN Square$i$$i: NEAR

; Procedure definition
PUBLIC Twice$i$$i
Twice$i$$i PROC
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

; Virtual methods table is external
EXTRN TShape?$VMT: DWORD
EXTRN TShape?$Create$u$$i$i: NEAR
EXTRN TShape?Area$i$: NEAR
EXTRN TShape?Move$u$$i$i: NEAR

; Class definition
TCircle STRUC
		; fields
		TShape?X$i DD ?
		TShape?Y$i DD ?
		TCircle?R$i DD ?
		; the last item of the structure
		TCircle?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TCircle?Area$i$ = 4

; Virtual methods table: initialized data
PUBLIC TCircle?$VMT
TCircle?$VMT LABEL byte
		; parent class VMT
		DD TShape?$VMT
		; virtual methods
		DD TCircle?Area$i$

; Procedure definition
PUBLIC TCircle?Area$i$
TCircle?Area$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TCircle.TCircle?R$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
