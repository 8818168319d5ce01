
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
PUBLIC $conventions
$conventions LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Max$i$$i$i
Max$i$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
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

; Procedure definition
PUBLIC StdMax$i$$i$i
StdMax$i$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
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
		LEAVE
		RETN	8
		ENDP

; Procedure definition
PUBLIC Pas$u$$i$c$s
Pas$u$$i$c$s PROC
	; Arguments and local variables
	ARG	c$s: DWORD
	ARG	b$c: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC Reg$u$$i$i
Reg$u$$i$i PROC
	; Arguments and local variables
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	8
		ENDP


; Class definition
TMath STRUC
		; fields
		; the last item of the structure
		TMath?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TMath?$VMT
TMath?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TMath?Max$i$$i$i
TMath?Max$i$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	a$i: DWORD
	ARG	b$i: DWORD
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
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TMath?Pas$u$$i$i
TMath?Pas$u$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TMath?Reg$u$$i$s
TMath?Reg$u$$i$s PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	b$s: DWORD
	ARG	a$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	12
		ENDP

; Procedure definition
PUBLIC TMath?Cd$u$$f
TMath?Cd$u$$f PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	f$f: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
