
; -----------------------------------------------------------------
; Vorlan/02 code generator version 0.02 beta by Tesk [09-07-02]
; Translator version 0.02 beta, build 150 (2003/07/06 21:42:48)
; Generated automatically, do not modify.

; Hand-written in the form of the generator's templates: frames of the four calling
; conventions, a class with a field, a virtual method called before its offset equate
; is defined, new and del, string data, a constant array, @@ labels in several PROCs,
; the model switch around extern declarations and names in mixed letter case.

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
PUBLIC $templates
$templates LABEL byte
EXTRN $System: NEAR

.CODE
.MODEL FLAT, STDCALL
.CODE
EXTRN v02_putc: NEAR
EXTRN V02_Write: NEAR

.MODEL FLAT, C
.CODE

; Procedure definition: PrintInt(int n), written as an asm statement would be
PUBLIC PrintInt$u$$i
PrintInt$u$$i PROC
	; Arguments and local variables
	ARG	n$i: DWORD
	LOCAL	count$i: DWORD
	; Procedure body
		MOV	dword ptr [count$i], 0
		MOV	EAX, [n$i]
		TEST	EAX, EAX
		JGE	@@digits
		PUSH	EAX
		MOV	EAX, '-'
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		CALL	V02_PUTC
		ADD	ESP, 8
		POP	EAX
		NEG	EAX
@@digits:
		XOR	EDX, EDX
		MOV	ECX, 10
		DIV	ECX
		ADD	EDX, '0'
		PUSH	EDX
		INC	dword ptr [count$i]
		TEST	EAX, EAX
		JNZ	@@digits
@@print:
		MOV	EAX, 1
		PUSH	EAX
		CALL	v02_putc
		ADD	ESP, 8
		DEC	[count$i]
		JNZ	@@print
		MOV	EAX, 10
		PUSH	EAX
		MOV	EAX, 1
		PUSH	EAX
		CALL	v02_putc
		ADD	ESP, 8
@@end:
		RET
		ENDP

; Procedure definition: cdecl Max(int a, int b) ret int
PUBLIC Max$i$$i$i
Max$i$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		MOV	EAX, [a$i]
		CMP	EAX, [b$i]
		JG	@@first
		MOV	EAX, [b$i]
@@first:
		MOV	[Result$i], EAX
@@end:
		MOV	EAX, [Result$i]
		RET
		ENDP

; Procedure definition: stdcall Diff(int a, int b) ret int
PUBLIC Diff$i$$i$i
Diff$i$$i$i PROC
	; Arguments and local variables
	ARG	a$i: DWORD
	ARG	b$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		LEA	EAX, [a$i]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		LEA	EAX, [b$i]
		; get value
		MOV	EAX, [EAX]
		MOV	EBX, EAX
		POP	EAX
		SUB	EAX, EBX
		MOV	[Result$i], EAX
		JMP	@@end
@@end:
		MOV	EAX, [Result$i]
		LEAVE
		RETN	8
		ENDP

; Procedure definition: pascal Diff2(int a, int b) ret int: ARG lines reversed
PUBLIC Diff2$i$$i$i
Diff2$i$$i$i PROC
	; Arguments and local variables
	ARG	b$i: DWORD
	ARG	a$i: DWORD
	LOCAL	Result$i: DWORD
	; Procedure body
		MOV	EAX, [a$i]
		SUB	EAX, [b$i]
		MOV	[Result$i], EAX
@@end:
		MOV	EAX, [Result$i]
		LEAVE
		RETN	8
		ENDP

; Procedure definition: stdcall Seven without arguments, locals or result: no frame
PUBLIC Seven$u$
Seven$u$ PROC
	; Arguments and local variables
	; Procedure body
		MOV	EAX, 7
@@end:
		RETN	0
		ENDP

; Procedure definition: ShowItem(TItem item), a virtual call before the equate exists
PUBLIC ShowItem$u$$xTItem
ShowItem$u$$xTItem PROC
	; Arguments and local variables
	ARG	item$xTItem: DWORD
	; Procedure body
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		; procedure call
		PUSH	EDI		; save current object
		MOV	EDI, EAX
		MOV	EAX, EDI	; pass object pointer
		PUSH	EAX
		MOV	EAX, [EAX + $VMT]
		CALL	[EAX + ?TItem?Show$u$]
		ADD	ESP, 4
		POP	EDI		; restore prior object
@@end:
		RET
		ENDP

; Procedure definition
PUBLIC Main$u$
Main$u$ PROC
	; Arguments and local variables
	LOCAL	item$xTItem: DWORD
	LOCAL	s$s: DWORD
	LOCAL	a$ai: DWORD
	LOCAL	c$c: DWORD
	; Procedure body
	; expression: PrintInt(Max(3, 7))
		MOV	EAX, 7
		PUSH	EAX
		MOV	EAX, 3
		PUSH	EAX
		CALL	Max$i$$i$i
		ADD	ESP, 8
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; expression: PrintInt(Diff(3, 10))
		MOV	EAX, 10
		PUSH	EAX
		MOV	EAX, 3
		PUSH	EAX
		CALL	Diff$i$$i$i
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; expression: PrintInt(Diff2(3, 10)), pascal pushes the first argument first
		MOV	EAX, 3
		PUSH	EAX
		MOV	EAX, 10
		PUSH	EAX
		CALL	Diff2$i$$i$i
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		CALL	Seven$u$
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; expression: item = new
		; new statement (object type)
		MOV	EAX, TItem.TItem?$SIZE - $VMT
		PUSH	EAX
		CALL	L_MALLOC
		SUB	EAX, $VMT
		LEA	EBX, TItem?$VMT
		MOV	dword ptr [EAX + $VMT], EBX
		; call constructor (returns this)
		PUSH	EAX
		MOV	EAX, 42
		PUSH	EAX
		MOV	EAX, [ESP + 4]
		PUSH	EAX
		CALL	TItem?$Create$u$$i
		ADD	ESP, 8
		ADD	ESP, 4
		PUSH	EAX
		LEA	EAX, [item$xTItem]
		POP	EBX
		; assignment
		MOV	[EAX], EBX
		MOV	EAX, [EAX]
	; expression: ShowItem(item)
		LEA	EAX, [item$xTItem]
		; get value
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	ShowItem$u$$xTItem
		ADD	ESP, 4
	; expression: PrintInt(item.Value) through the field
		MOV	EAX, [item$xTItem]
		LEA	EAX, [EAX.TItem.TItem?Value$i]
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; del statement
		LEA	EAX, [item$xTItem]
		PUSH	EAX
		; get value
		MOV	EAX, [EAX]
		ADD	EAX, $VMT
		PUSH	EAX
		CALL	L_FREE
		; zero pointer
		POP	EAX
		MOV	[EAX], dword ptr 0
		PUSH	dword ptr [item$xTItem]
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; expression: s = "Hi ""you""!" and write it
	.DATA
	VAR1	LABEL	byte
		DB	"Hi ", 34, "you", 34, "!", 10, 0
	.CODE
		LEA	EAX, VAR1
		MOV	[s$s], EAX
		MOV	EAX, 10
		PUSH	EAX
		PUSH	[s$s]
		MOV	EAX, 1
		PUSH	EAX
		CALL	v02_write
		ADD	ESP, 12
	; constant array initialization
	.DATA
	; ordinal static array data
	VAR2	LABEL	byte
		DD	10
		DD	-20
		DD	30
	.CODE
		; load array address into EAX
		LEA	EAX, VAR2
		MOV	[a$ai], EAX
	; expression: PrintInt(a[1])
		MOV	EAX, 1
		PUSH	EAX
		; [] operation
		LEA	EAX, [a$ai]
		; get value
		MOV	EAX, [EAX]
		POP	EBX
		LEA	EAX, [EAX + EBX * 4]
		MOV	EAX, [EAX]
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; char: c = 'A' then c += 2, printed as a code
		MOV	EAX, 65
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		MOV	[EAX], BL
		MOV	AL, [EAX]
		MOV	EAX, 2
		PUSH	EAX
		LEA	EAX, [c$c]
		POP	EBX
		ADD	[EAX], BL
		MOV	AL, [EAX]
		MOVZX	EAX, AL
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; operators: -7 / 2, -7 % 2, -8 >> 1, 3 < 5
		MOV	EAX, -7
		MOV	EBX, 2
		CDQ
		IDIV	EBX
		PUSH	EDX
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		MOV	EAX, -8
		MOV	EBX, 1
		MOV	CL, BL
		SHR	EAX, CL
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		MOV	EAX, 3
		MOV	EBX, 5
		CMP	EAX, EBX
		MOV	EAX, 0
		SETL	AL
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
@@end:
		RET
		ENDP


; Class definition
TItem STRUC
		; fields
		TItem?Value$i DD ?
		; the last item of the structure
		TItem?$SIZE DB ?
		ENDS

; Virtual methods table: offset equates
		?TItem?Show$u$ = 4

; Virtual methods table: initialized data
PUBLIC TItem?$VMT
TItem?$VMT LABEL byte
		; parent class VMT
		DD 0
		; virtual methods
		DD TItem?Show$u$

; Procedure definition: constructor
PUBLIC TItem?$Create$u$$i
TItem?$Create$u$$i PROC
	; Arguments and local variables
	ARG	?This: DWORD
	ARG	v$i: DWORD
	; Procedure body
		MOV	EAX, [v$i]
		PUSH	EAX
		MOV	EAX, [?This]
		LEA	EAX, [EAX.TItem.TItem?Value$i]
		POP	EBX
		MOV	[EAX], EBX
@@end:
		MOV	EAX, [?This]
		RET
		ENDP

; Procedure definition: virtual method
PUBLIC TItem?Show$u$
TItem?Show$u$ PROC
	; Arguments and local variables
	ARG	?This: DWORD
	; Procedure body
		MOV	EAX, [?This]
		MOV	EAX, [EAX.TItem.TItem?Value$i]
		INC	EAX
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
@@end:
		RET
		ENDP

ENDIF
		END

; End of file.
; -----------------------------------------------------------------
this line after END is ignored
