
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
PUBLIC $layout
$layout LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE


; Class definition
TBase STRUC
		; fields
		TBase?Count$i DD ?
		; the last item of the structure
		TBase?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TBase?$u$ = 4
		?TBase?Show$u$ = 8
		?TBase?Size$i$ = 12

; Virtual methods table: initialized data
PUBLIC TBase?$VMT
TBase?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TBase?$u$
		DD TBase?Show$u$
		DD TBase?Size$i$

; Procedure definition
PUBLIC TBase?$Create$u$
TBase?$Create$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TBase?$u$
TBase?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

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

; Procedure definition
PUBLIC TBase?Size$i$
TBase?Size$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?Count$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Class definition
TItem STRUC
		; fields
		TBase?Count$i DD ?
		TItem?Name$s DD ?
		TItem?Tag$c DD ?
		TItem?Next$xTItem DD ?
		; the last item of the structure
		TItem?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TBase?$u$ = 4
		?TItem?Show$u$ = 8
		?TBase?Size$i$ = 12
		?TItem?Rename$u$$s = 16

; Virtual methods table: initialized data
PUBLIC TItem?$VMT
TItem?$VMT LABEL byte
		; parent class VMT
		DD TBase?$VMT
		; virtual methods
		DD TBase?$u$
		DD TItem?Show$u$
		DD TBase?Size$i$
		DD TItem?Rename$u$$s

; Procedure definition
PUBLIC TItem?Show$u$
TItem?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TItem?Rename$u$$s
TItem?Rename$u$$s PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	text$s: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TItem?Size$i$
TItem?Size$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, 1
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Class definition
TEmpty STRUC
		; fields
		; the last item of the structure
		TEmpty?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TEmpty?$VMT
TEmpty?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TEmpty?Nothing$u$
TEmpty?Nothing$u$ PROC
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
