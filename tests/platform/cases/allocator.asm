; The run-time's allocator and services, driven the way generated code and asm
; statements call them: a freed block comes back zero-filled, large blocks work, many
; allocations do not run out, the callee-kept registers stay, and standard input at its
; end gives -1.
.386p
LOCALS
INCLUDE V02RTL.INC
.MODEL FLAT, STDCALL
.CODE
EXTRN v02_putc: NEAR
EXTRN v02_getc: NEAR
EXTRN v02_argc: NEAR
.MODEL FLAT, C
.CODE
INCLUDE print.inc

PUBLIC Main$u$
Main$u$ PROC
	LOCAL	p$i: DWORD
	LOCAL	q$i: DWORD
	LOCAL	i$i: DWORD
	; a freed block is handed out again, cleared
		PUSH	24
		CALL	L_MALLOC
		MOV	[p$i], EAX
		MOV	ECX, 6
@@fill:
		MOV	dword ptr [EAX], -1
		ADD	EAX, 4
		LOOP	@@fill
		PUSH	[p$i]
		CALL	L_FREE
		PUSH	20
		CALL	L_MALLOC
		MOV	[q$i], EAX
		CMP	EAX, [p$i]
		MOV	EAX, 0
		SETE	AL
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		MOV	EBX, [q$i]
		MOV	EAX, [EBX]
		OR	EAX, [EBX + 4]
		OR	EAX, [EBX + 20]
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; a block of 3000000 bytes: its last byte is usable, its middle is zero
		PUSH	3000000
		CALL	L_MALLOC
		MOV	[p$i], EAX
		MOV	byte ptr [EAX + 2999999], 7
		MOVZX	EBX, byte ptr [EAX + 2999999]
		PUSH	EBX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		MOV	EAX, [p$i]
		PUSH	dword ptr [EAX + 1500000]
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		PUSH	[p$i]
		CALL	L_FREE
	; 200000 blocks of 100 bytes allocated and freed, 1000 of 64 KiB kept
		MOV	dword ptr [i$i], 200000
@@again:
		PUSH	100
		CALL	L_MALLOC
		PUSH	EAX
		CALL	L_FREE
		DEC	dword ptr [i$i]
		JNZ	@@again
		MOV	dword ptr [i$i], 1000
@@keep:
		PUSH	65536
		CALL	L_MALLOC
		MOV	dword ptr [EAX + 65532], 1
		DEC	dword ptr [i$i]
		JNZ	@@keep
		PUSH	1
		CALL	PrintInt$u$$i
		ADD	ESP, 4
	; EBX, ESI and EDI survive the run-time's routines
		MOV	EBX, 11
		MOV	ESI, 22
		MOV	EDI, 33
		PUSH	8
		CALL	L_MALLOC
		PUSH	EAX
		CALL	L_FREE
		MOV	EAX, 'x'
		PUSH	EAX
		PUSH	1
		CALL	v02_putc
		ADD	ESP, 8
		CALL	v02_getc
		MOV	[p$i], EAX
		XOR	EAX, EAX
		CMP	EBX, 11
		SETE	AL
		CMP	ESI, 22
		SETE	AH
		AND	AL, AH
		CMP	EDI, 33
		SETE	AH
		AND	AL, AH
		MOVZX	EAX, AL
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		PUSH	[p$i]
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		CALL	v02_argc
		PUSH	EAX
		CALL	PrintInt$u$$i
		ADD	ESP, 4
		RET
		ENDP
		END
