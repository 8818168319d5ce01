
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
PUBLIC $new_objects
$new_objects LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Make$u$$i
Make$u$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	p$xTPlain: DWORD
	LOCAL	q$xTPlain: DWORD
	LOCAL	m$xTMade: DWORD
	LOCAL	k$xTMade: DWORD
	LOCAL	s$s: DWORD
	LOCAL	counts$ai: DWORD
	LOCAL	text$ac: DWORD
	LOCAL	all$axTMade: DWORD
	; Procedure body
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
	; expression
		; procedure call
		; new statement (object type)
		MOV	EAX, TPlain.TPlain?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TPlain?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		PUSH	EAX
		LEA	EAX, [q$xTPlain]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; new statement (object type)
		MOV	EAX, TMade.TMade?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TMade?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		; call constructor (returns this)
		PUSH	EAX
		CALL	TMade?$Create$u$
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [m$xTMade]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		; new statement (object type)
		MOV	EAX, TMade.TMade?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TMade?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		; call constructor (returns this)
		PUSH	EAX
		CALL	TMade?$Create$u$$i$i
		ADD	ESP, 12
		POP	EDI		; restore prior object
		PUSH	EAX
		LEA	EAX, [k$xTMade]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		; string type: size += 1 for asciiz
		INC	EAX
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [s$s]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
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
		MOV	EAX, 8
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [text$ac]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		LEA	EAX, [n$i]
		; get value
		MOV	EAX, [EAX]
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [all$axTMade]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [k$xTMade]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 4
		PUSH	EAX
		MOV	EAX, 3
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TMade?$Create$u$$i$i
		ADD	ESP, 12
		POP	EDI		; restore prior object
@@end:
		RET
		ENDP


; Class definition
TPlain STRUC
		; fields
		TPlain?A$i DD ?
		TPlain?B$i DD ?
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
TMade STRUC
		; fields
		TMade?A$i DD ?
		; the last item of the structure
		TMade?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TMade?$VMT
TMade?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TMade?$Create$u$
TMade?$Create$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, 1
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TMade.TMade?A$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TMade?$Create$u$$i$i
TMade?$Create$u$$i$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	; Procedure body
	; expression
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TMade.TMade?A$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition
PUBLIC TMade?Reset$u$
TMade?Reset$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
	; expression
		MOV	EAX, [?This]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, 0
		PUSH	EAX
		MOV	EAX, 0
		PUSH	EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		CALL	TMade?$Create$u$$i$i
		ADD	ESP, 12
		POP	EDI		; restore prior object
@@end:
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
