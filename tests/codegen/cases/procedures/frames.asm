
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
PUBLIC $frames
$frames LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Plain$u$
Plain$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC NoFrameStd$u$
NoFrameStd$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RETN	0
		ENDP

; Procedure definition
PUBLIC NoFramePascal$u$
NoFramePascal$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RETN	0
		ENDP

; Procedure definition
PUBLIC NoFrameRegister$u$
NoFrameRegister$u$ PROC
	; Arguments and local variables
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RETN	0
		ENDP

; Procedure definition
PUBLIC Locals$s$$i
Locals$s$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	Result$s: DWORD
	LOCAL	i$i: DWORD
	LOCAL	c$c: DWORD
	LOCAL	s$s: DWORD
	LOCAL	k$i: DWORD
	; Procedure body
	; pascal-style "for" statement: initialization
		MOV	EAX, 1
		PUSH	EAX
		LEA	EAX, [k$i]
		POP	EBX
		MOV	[EAX], EBX
	; pascal-style "for" statement: decision
LBL1:
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		CMP	EAX, EBX
		JG	LBL2
	; pascal-style "for" statement: loop body
	; "null" statement: no code generated :)
	; pascal-style "for" statement: next iteration
LBL3:
		LEA	EAX, [k$i]
		INC	dword ptr [EAX]
		JMP	LBL1
LBL2:
	; ret statement
		LEA	EAX, [s$s]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$s], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$s]
		RET
		ENDP


; Class definition
TBox STRUC
		; fields
		TBox?Size$i DD ?
		; the last item of the structure
		TBox?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TBox?$VMT
TBox?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TBox?$Create$i$$i
TBox?$Create$i$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	size$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TBox?$u$
TBox?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TBox?Get$i$
TBox?Get$i$ PROC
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
		LEAVE
		RETN	4
		ENDP

; Procedure definition
PUBLIC TBox?Empty$u$
TBox?Empty$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; "null" statement: no code generated :)
@@end:
		LEAVE
		RETN	4
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
