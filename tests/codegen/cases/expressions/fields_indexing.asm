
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
PUBLIC $fields_indexing
$fields_indexing LABEL byte

.DATA
DB "Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)", 10, 10, 0

.CODE

; Procedure definition
PUBLIC Index$u$$s$i
Index$u$$s$i PROC
	; Arguments and local variables
	ARG	s$s: DWORD
	ARG	k$i: DWORD
	LOCAL	line$ac: DWORD
	LOCAL	counts$ai: DWORD
	LOCAL	nodes$axTNode: DWORD
	LOCAL	n$xTNode: DWORD
	LOCAL	c$c: DWORD
	LOCAL	i$i: DWORD
	; Procedure body
	; expression
		; procedure call
		MOV	EAX, 10
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [line$ac]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		; procedure call
		MOV	EAX, 10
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
		MOV	EAX, 4
		; array type: size *= 4
		SHL	EAX, 2
		PUSH	EAX
		; new statement (non-object type)
		CALL	L_MALLOC
		PUSH	EAX
		LEA	EAX, [nodes$axTNode]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; [] operation
		LEA	EAX, [s$s]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		ADD	EAX, EBX
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, 1
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		; [] operation
		LEA	EAX, [line$ac]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		ADD	EAX, EBX
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
	; expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; [] operation
		LEA	EAX, [counts$ai]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		MOV	EAX, 2
		PUSH	EAX
		; [] operation
		LEA	EAX, [nodes$axTNode]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [n$xTNode]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [k$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		; [] operation
		LEA	EAX, [nodes$axTNode]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Next$xTNode]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Value$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [i$i]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression
		LEA	EAX, [n$xTNode]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Tag$c]
		; get value
		MOV	EAX, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		; assignment
		MOV	[EAX], BL
		MOV	AL, [EAX]
@@end:
		RET
		ENDP


; Class definition
TNode STRUC
		; fields
		TNode?Value$i DD ?
		TNode?Tag$c DD ?
		TNode?Next$xTNode DD ?
		; the last item of the structure
		TNode?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates

; Virtual methods table: initialized data
PUBLIC TNode?$VMT
TNode?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods

; Procedure definition
PUBLIC TNode?Sum$i$
TNode?Sum$i$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
	; ret statement
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TNode.TNode?Value$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TNode.TNode?Value$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TNode.TNode?Next$xTNode]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Value$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		ADD	EAX, EBX
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TNode.TNode?Next$xTNode]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Next$xTNode]
		; get value
		MOV	EAX, [EAX]
		LEA	EAX, [EAX.TNode.TNode?Value$i]
		; get value
		MOV	EAX, [EAX]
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
