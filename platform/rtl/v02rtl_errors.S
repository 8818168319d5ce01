# v02rtl_errors: the run-time error line of the Vorlan/02 run-time, the same on every
# system: the decoding of a faulting division (a division by zero or a quotient too
# large), the choice of the place that the line names, the line itself and the end of the
# process. Included (`.include`) by the run-time of each system after the channels
# (v02rtl_channels.S); GNU as AT&T syntax.
#
# What the including file provides:
#   CTX_ESP          the offset of the saved ESP in the system's record of the registers
#   register_offsets eight bytes: the offsets of the saved EAX, ECX, EDX, EBX, ESP, EBP,
#                    ESI and EDI in that record (the register numbers of ModR/M and SIB)
#   code_bounds      two words: the first address of the program's code and the one after it
#   procedures_bounds two words: the start and the end of the table of procedures, pairs of
#                    an address and a zero-terminated name (a name of 0 marks an address in
#                    no procedure)
#   lines_bounds     two words: the start and the end of the table of source lines of the
#                    modules translated with -g, entries of three words (the address of a
#                    line's code, its file's name, a zero-terminated text, and the line);
#                    equal (both 0 on Linux) when no module has one
#   division_undecoded  where a divide fault whose instruction cannot be decoded goes, with
#                    EBX and EDI as for division_fault; it sets EAX and goes on at fault_report
#   os_write, os_exit (v02rtl_channels.S)
#
# Exit codes are the numbers of the errors: 200 division by zero, 202 stack overflow, 203
# out of memory, 210 null reference, 215 division overflow, 216 access violation.

	.bss
	.balign 4
reporting:		.skip 4
error_line:		.skip 256

	.data
# Run-time errors: the number and its text.
error_texts:
	.long 200, text_200, 202, text_202, 203, text_203, 210, text_210
	.long 215, text_215, 216, text_216, 0, text_unknown
text_200:	.asciz "division by zero"
text_202:	.asciz "stack overflow"
text_203:	.asciz "out of memory"
text_210:	.asciz "null reference"
text_215:	.asciz "division overflow"
text_216:	.asciz "access violation"
text_unknown:	.asciz "fault"
text_runtime_error:	.asciz "Runtime error "
text_at:	.asciz " at 0x"
text_in:	.asciz " in "
text_place:	.asciz " ("
hex_digits:	.ascii "0123456789abcdef"

	.text

# A divide error at the instruction EBX, the saved registers at EDI: the divisor of the DIV
# or IDIV there, decoded from its ModR/M byte (and SIB byte and displacement) and read from
# the saved registers or from memory, tells a division by zero (200) from a quotient too
# large, such as the most negative number divided by -1 (215). The stack is as the fault
# handler found it (division_undecoded may rely on that).
division_fault:
	movl %ebx, %esi
	# Prefixes: the flat segments, lock and repeat are skipped; fs, gs, an operand or
	# address size prefix gives up.
1:	movzbl (%esi), %eax
	cmpl $0xF0, %eax
	je 2f
	cmpl $0xF2, %eax
	je 2f
	cmpl $0xF3, %eax
	je 2f
	cmpl $0x26, %eax
	je 2f
	cmpl $0x2E, %eax
	je 2f
	cmpl $0x36, %eax
	je 2f
	cmpl $0x3E, %eax
	je 2f
	jmp 3f
2:	incl %esi
	jmp 1b
3:	movl $4, %ebp			# EBP: the operand size in bytes
	cmpl $0xF7, %eax
	je 4f
	movl $1, %ebp
	cmpl $0xF6, %eax
	jne division_undecoded
4:	movzbl 1(%esi), %eax		# ModR/M
	movl %eax, %ecx
	shrl $3, %ecx
	andl $7, %ecx
	cmpl $6, %ecx
	jb division_undecoded
	addl $2, %esi
	movl %eax, %edx
	andl $7, %edx			# EDX: r/m
	shrl $6, %eax			# EAX: mod
	cmpl $3, %eax
	jne 6f
	# A register operand.
	cmpl $1, %ebp
	je 5f
	movzbl register_offsets(%edx), %ecx
	movl (%edi,%ecx), %ecx
	jmp division_divisor
5:	movl %edx, %ecx
	andl $3, %ecx
	movzbl register_offsets(%ecx), %ecx
	shrl $2, %edx			# AH, CH, DH and BH are the second bytes
	addl %edx, %ecx
	movzbl (%edi,%ecx), %ecx
	jmp division_divisor
	# A memory operand: ECX accumulates its address.
6:	xorl %ecx, %ecx
	cmpl $4, %edx
	jne 9f
	movzbl (%esi), %edx		# SIB
	incl %esi
	pushl %edx
	shrl $3, %edx
	andl $7, %edx
	cmpl $4, %edx
	je 7f
	movzbl register_offsets(%edx), %edx
	movl (%edi,%edx), %edx
	pushl %ecx
	movl 4(%esp), %ecx
	shrl $6, %ecx
	shll %cl, %edx
	popl %ecx
	addl %edx, %ecx
7:	popl %edx
	andl $7, %edx			# the base
	cmpl $5, %edx
	jne 8f
	testl %eax, %eax
	jne 8f
	addl (%esi), %ecx		# no base: a 32-bit displacement
	addl $4, %esi
	jmp 11f
8:	movzbl register_offsets(%edx), %edx
	addl (%edi,%edx), %ecx
	jmp 11f
9:	cmpl $5, %edx
	jne 10f
	testl %eax, %eax
	jne 10f
	movl (%esi), %ecx		# an absolute address
	jmp 12f
10:	movzbl register_offsets(%edx), %edx
	movl (%edi,%edx), %ecx
11:	cmpl $1, %eax
	jne 13f
	movsbl (%esi), %edx
	addl %edx, %ecx
	jmp 12f
13:	cmpl $2, %eax
	jne 12f
	addl (%esi), %ecx
12:	cmpl $1, %ebp
	je 14f
	movl (%ecx), %ecx
	jmp division_divisor
14:	movzbl (%ecx), %ecx
division_divisor:
	movl $200, %eax
	testl %ecx, %ecx
	jz fault_report
	movl $215, %eax
	# fall through

# Error EAX at the faulting instruction EBX (EDI: the saved registers). An instruction
# outside the program's code is a call or jump to a bad address: the return address on the
# stack (the instruction after the call) then names the place, when it lies in the code.
fault_report:
	movl %ebx, %ecx
	call in_code
	jc run_time_error
	movl CTX_ESP(%edi), %edx
	movl (%edx), %edx
	movl %edx, %ecx
	call in_code
	jnc run_time_error
	movl %edx, %ebx
	leal -1(%ebx), %ecx
	# fall through

# Ends the program with run-time error EAX at address EBX, in the procedure that holds
# address ECX: writes out the channels (so that the program's output comes first), writes
# "Runtime error N: text at 0xADDRESS in PROCEDURE" and a line end to standard error in
# one write, and exits with code N. A fault while doing so skips the writing out; a second
# one ends the process at once.
run_time_error:
	incl reporting
	cmpl $2, reporting
	ja 9f
	jz 1f
	pushl %eax
	pushl %ebx
	pushl %ecx
	call flush_all
	popl %ecx
	popl %ebx
	popl %eax
1:	pushl %eax
	pushl %ebx
	pushl %ecx
	movl $error_line, %edi
	movl $text_runtime_error, %esi
	call append_text
	call append_decimal
	movb $':', (%edi)
	movb $' ', 1(%edi)
	addl $2, %edi
	movl $error_texts, %edx
2:	cmpl $0, (%edx)
	je 3f
	cmpl %eax, (%edx)
	je 3f
	addl $8, %edx
	jmp 2b
3:	movl 4(%edx), %esi
	call append_text
	movl $text_at, %esi
	call append_text
	movl 4(%esp), %eax
	call append_hex
	movl (%esp), %ecx
	call procedure_name
	testl %esi, %esi
	jz 4f
	pushl %esi
	movl $text_in, %esi
	call append_text
	popl %esi
	call append_text
	movl (%esp), %ecx
	call source_line
	testl %esi, %esi
	jz 4f
	pushl %esi
	movl $text_place, %esi
	call append_text
	popl %esi
	call append_text
	movb $':', (%edi)
	incl %edi
	call append_decimal
	movb $')', (%edi)
	incl %edi
4:	movb $10, (%edi)
	incl %edi
	movl $error_channel, %ebx
	movl $error_line, %ecx
	movl %edi, %edx
	subl %ecx, %edx
	call os_write
	movl 8(%esp), %eax
9:	jmp os_exit

# Carry set when ECX lies in the program's code.
in_code:
	cmpl code_bounds, %ecx
	jb 1f
	cmpl code_bounds + 4, %ecx
	jae 1f
	stc
	ret
1:	clc
	ret

# The zero-terminated text at ESI onto the error line at EDI (at most to its end).
append_text:
	pushl %eax
1:	cmpl $error_line + 200, %edi
	jae 2f
	movb (%esi), %al
	testb %al, %al
	jz 2f
	movb %al, (%edi)
	incl %esi
	incl %edi
	jmp 1b
2:	popl %eax
	ret

# The unsigned number EAX in decimal at EDI. Keeps EAX.
append_decimal:
	pushl %eax
	pushl %ebx
	movl $10, %ebx
	xorl %ecx, %ecx
1:	xorl %edx, %edx
	divl %ebx
	addl $'0', %edx
	pushl %edx
	incl %ecx
	testl %eax, %eax
	jnz 1b
2:	popl %eax
	movb %al, (%edi)
	incl %edi
	loop 2b
	popl %ebx
	popl %eax
	ret

# EAX in eight hexadecimal digits at EDI.
append_hex:
	movl $8, %ecx
1:	roll $4, %eax
	movl %eax, %edx
	andl $15, %edx
	movb hex_digits(%edx), %dl
	movb %dl, (%edi)
	incl %edi
	loop 1b
	ret

# ESI := the name of the procedure that holds address ECX (the entry with the greatest
# address not above ECX in the table of procedures), or 0 when ECX is outside the code or
# before every procedure; EDX := that entry's address (0 without one).
procedure_name:
	xorl %esi, %esi
	xorl %edx, %edx
	call in_code
	jnc 4f
	pushl %ebx
	pushl %ebp
	xorl %ebp, %ebp			# the best address so far
	movl procedures_bounds, %ebx
1:	cmpl procedures_bounds + 4, %ebx
	jae 3f
	movl (%ebx), %eax
	cmpl %ecx, %eax
	ja 6f
	cmpl %ebp, %eax
	jb 6f
	movl %eax, %ebp
	movl 4(%ebx), %esi
6:	addl $8, %ebx
	jmp 1b
3:	movl %ebp, %edx
	popl %ebp
	popl %ebx
4:	ret

# ESI := the file name and EAX := the line of address ECX in the procedure that starts at
# EDX: the entry of the table of source lines with the greatest address not above ECX and
# not below EDX (of equal addresses the later, the statement whose code is there), or
# ESI := 0 when there is none, as in a procedure translated without -g, or when it is line
# 0 (code without a place in the source, such as the startup procedure). Keeps ECX.
source_line:
	pushl %ebx
	pushl %ebp
	xorl %esi, %esi
	xorl %eax, %eax
	movl %edx, %ebp			# the best address so far
	movl lines_bounds, %ebx
1:	cmpl lines_bounds + 4, %ebx
	jae 3f
	movl (%ebx), %edx
	cmpl %ecx, %edx
	ja 6f
	cmpl %ebp, %edx
	jb 6f
	movl %edx, %ebp
	movl 4(%ebx), %esi
	movl 8(%ebx), %eax
6:	addl $12, %ebx
	jmp 1b
3:	testl %eax, %eax
	jnz 5f
	xorl %esi, %esi
5:	popl %ebp
	popl %ebx
	ret
