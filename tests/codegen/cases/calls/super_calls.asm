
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
PUBLIC $super_calls
$super_calls LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE


; Class definition
TBase STRUC
		; fields
		TBase?N$i DD ?
		; the last item of the structure
		TBase?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TBase?Show$u$ = 4
		?TBase?Add$i$$i = 8

; Virtual methods table: initialized data
PUBLIC TBase?$VMT
TBase?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TBase?Show$u$
		DD TBase?Add$i$$i

; Procedure definition
PUBLIC TBase?$Create$u$$i
TBase?$Create$u$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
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
	; expression
		MOV	EAX, 0
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TBase?Show$u$
TBase?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		; postfix inc/dec operation
		MOV	EBX, [EAX]
		INC	dword ptr [EAX]
		MOV	EAX, EBX
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TBase?Get$i$
TBase?Get$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC TBase?Add$i$$i
TBase?Add$i$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		ADD	[EAX], EBX
		MOV	EAX, [EAX]
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		; get value
		MOV	EAX, [EAX]
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Class definition
TMid STRUC
		; fields
		TBase?N$i DD ?
		; the last item of the structure
		TMid?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TMid?Show$u$ = 4
		?TMid?Add$i$$i = 8

; Virtual methods table: initialized data
PUBLIC TMid?$VMT
TMid?$VMT LABEL byte
		; parent class VMT
		DD TBase?$VMT
		; virtual methods
		DD TMid?Show$u$
		DD TMid?Add$i$$i

; Procedure definition
PUBLIC TMid?Show$u$
TMid?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		PUSH	EAX
		LEA	EAX, TMid?$VMT
		; get parent VMT
		MOV	EAX, [EAX]
		CALL	[EAX + ?TBase?Show$u$]
		ADD	ESP, 4
	; expression
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TBase?Get$i$
		ADD	ESP, 4
		POP	EDI		; restore prior object
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TMid?Add$i$$i
TMid?Add$i$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		LEA	EAX, TMid?$VMT
		; get parent VMT
		MOV	EAX, [EAX]
		CALL	[EAX + ?TBase?Add$i$$i]
		ADD	ESP, 8
		POP	EDI		; restore prior object
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition
PUBLIC TMid?$Create$u$$i
TMid?$Create$u$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TBase?$Create$u$$i
		ADD	ESP, 8
		POP	EDI		; restore prior object
	; expression
		MOV	EAX, 2
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		PUSH	EDI
		MOV	EDI, EAX
		MOV	EAX, [EAX]
		IMUL	EBX
		MOV	[EDI], EAX
		MOV	EAX, EDI
		POP	EDI
		MOV	EAX, [EAX]
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TMid?$u$
TMid?$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TBase.TBase?N$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		MOV	EAX, [?This]
		PUSH	EAX
		CALL	TBase?$u$
		ADD	ESP, 4
@@end:
		RET
		ENDP

; Class definition
TLeaf STRUC
		; fields
		TBase?N$i DD ?
		TLeaf?Other$xTBase DD ?
		; the last item of the structure
		TLeaf?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TLeaf?Show$u$ = 4
		?TLeaf?Add$i$$i = 8

; Virtual methods table: initialized data
PUBLIC TLeaf?$VMT
TLeaf?$VMT LABEL byte
		; parent class VMT
		DD TMid?$VMT
		; virtual methods
		DD TLeaf?Show$u$
		DD TLeaf?Add$i$$i

; Procedure definition
PUBLIC TLeaf?Show$u$
TLeaf?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		PUSH	EAX
		LEA	EAX, TLeaf?$VMT
		; get parent VMT
		MOV	EAX, [EAX]
		CALL	[EAX + ?TMid?Show$u$]
		ADD	ESP, 4
	; expression
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TLeaf.TLeaf?Other$xTBase]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TBase?Show$u$]
		ADD	ESP, 4
	; expression
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TLeaf?Show$u$]
		ADD	ESP, 4
		POP	EDI		; restore prior object
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC TLeaf?Add$i$$i
TLeaf?Add$i$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		LEA	EAX, TLeaf?$VMT
		; get parent VMT
		MOV	EAX, [EAX]
		CALL	[EAX + ?TMid?Add$i$$i]
		ADD	ESP, 8
		POP	EDI		; restore prior object
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TLeaf.TLeaf?Other$xTBase]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		LEA	EAX, [v$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TBase?Add$i$$i]
		ADD	ESP, 8
		POP	EDI		; restore prior object
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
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
