# v02rtl: the Linux i386 run-time of Vorlan/02 programs, freestanding (no C library),
# in GNU as AT&T syntax; assemble with `as --32`. It holds the process entry, the
# allocator that generated code calls for "new" and "del", and the operating-system
# services that the system unit declares as extern procedures.
#
# Names follow the bridge's mapping (v02as): lower case; the run-time routines of
# V02RTL.INC are declared before any .MODEL line and keep their plain names (l_malloc,
# l_free); everything declared under a language (the startup procedure Main$u$ and the
# system unit's externs) carries the leading underscore of the C naming convention.
#
# Registers: every routine here keeps EBX, ESI, EDI, EBP and ESP (generated code needs
# EDI, EBP and ESP kept; the others are kept for asm statements); EAX, ECX and EDX are free.
# The system unit's externs use the cdecl convention: the caller removes the arguments.
# l_malloc and l_free remove their one argument themselves (ret $4).
#
# Exit codes: 0 after Main returns; 254 when memory runs out.

	.section .note.GNU-stack,"",@progbits

	.set SYS_EXIT_GROUP, 252
	.set SYS_READ, 3
	.set SYS_WRITE, 4
	.set SYS_MMAP2, 192
	.set SYS_MUNMAP, 91
	.set EINTR_RESULT, -4

# Allocator: blocks carry an 8-byte header whose first word is the size class k (block
# size 16 << k, k = 0..16) or, for blocks above 1 MiB, the negated length of their own
# mapping. Small blocks are carved from 4 MiB chunks of anonymous memory (zero-filled by
# the kernel) and recycled through one free list per class; a recycled block is cleared
# before it is handed out again, so every block starts zero-filled.
	.set HEADER, 8
	.set CLASSES, 17
	.set LARGEST_SMALL, 16 << 16
	.set CHUNK, 4 << 20

	.bss
	.balign 4
argument_pointer:	.skip 4
arena_next:		.skip 4
arena_end:		.skip 4
free_lists:		.skip 4 * CLASSES
input_position:		.skip 4
input_length:		.skip 4
input_buffer:		.skip 4096

	.data
out_of_memory_text:	.ascii "Runtime error: out of memory\n"
	.set OUT_OF_MEMORY_LENGTH, . - out_of_memory_text

	.text

# Process entry: ESP points at argc, then the argv pointers. Calls the program's startup
# procedure and ends the process with exit code 0.
	.globl _start
_start:
	movl %esp, argument_pointer
	xorl %ebp, %ebp
	call "_main$u$"
	movl $SYS_EXIT_GROUP, %eax
	xorl %ebx, %ebx
	int $0x80

# mmap2 of ECX bytes of zero-filled memory; EAX is the address or 0 on failure.
map_memory:
	pushl %ebx
	pushl %esi
	pushl %edi
	pushl %ebp
	movl $SYS_MMAP2, %eax
	xorl %ebx, %ebx
	movl $3, %edx
	movl $0x22, %esi
	movl $-1, %edi
	xorl %ebp, %ebp
	int $0x80
	cmpl $-4096, %eax
	jbe 1f
	xorl %eax, %eax
1:	popl %ebp
	popl %edi
	popl %esi
	popl %ebx
	ret

out_of_memory:
	movl $SYS_WRITE, %eax
	movl $2, %ebx
	movl $out_of_memory_text, %ecx
	movl $OUT_OF_MEMORY_LENGTH, %edx
	int $0x80
	movl $SYS_EXIT_GROUP, %eax
	movl $254, %ebx
	int $0x80

# L_MALLOC(size): EAX := a zero-filled block of at least `size` bytes; removes its argument.
	.globl l_malloc
l_malloc:
	pushl %edi
	movl 8(%esp), %ecx
	cmpl $0x7FFFFF00, %ecx
	ja out_of_memory
	addl $HEADER, %ecx
	cmpl $LARGEST_SMALL, %ecx
	ja malloc_large
	# The smallest class whose block holds ECX bytes.
	xorl %edx, %edx
	movl $16, %eax
1:	cmpl %eax, %ecx
	jbe 2f
	shll $1, %eax
	incl %edx
	jmp 1b
2:	movl free_lists(,%edx,4), %edi
	testl %edi, %edi
	jz malloc_carve
	# Reuse a freed block: unlink it and clear everything after the header.
	movl HEADER(%edi), %ecx
	movl %ecx, free_lists(,%edx,4)
	pushl %edi
	movl %eax, %ecx
	subl $HEADER, %ecx
	shrl $2, %ecx
	addl $HEADER, %edi
	xorl %eax, %eax
	cld
	rep stosl
	popl %eax
	jmp malloc_done
malloc_carve:
	movl arena_next, %edi
	movl arena_end, %ecx
	subl %edi, %ecx
	cmpl %eax, %ecx
	jae 3f
	# A new chunk; the rest of the old one is left unused.
	pushl %eax
	pushl %edx
	movl $CHUNK, %ecx
	call map_memory
	popl %edx
	testl %eax, %eax
	jz out_of_memory
	movl %eax, %edi
	addl $CHUNK, %eax
	movl %eax, arena_end
	popl %eax
3:	leal (%edi,%eax), %ecx
	movl %ecx, arena_next
	movl %edi, %eax
malloc_done:
	movl %edx, (%eax)
	addl $HEADER, %eax
	popl %edi
	ret $4
malloc_large:
	addl $4095, %ecx
	andl $-4096, %ecx
	pushl %ecx
	call map_memory
	popl %ecx
	testl %eax, %eax
	jz out_of_memory
	negl %ecx
	movl %ecx, (%eax)
	addl $HEADER, %eax
	popl %edi
	ret $4

# L_FREE(block): returns a block of l_malloc (or null, which is ignored); removes its argument.
	.globl l_free
l_free:
	movl 4(%esp), %eax
	testl %eax, %eax
	jz 2f
	subl $HEADER, %eax
	movl (%eax), %edx
	testl %edx, %edx
	js 1f
	cmpl $CLASSES, %edx
	jae 2f
	movl free_lists(,%edx,4), %ecx
	movl %ecx, HEADER(%eax)
	movl %eax, free_lists(,%edx,4)
	ret $4
1:	pushl %ebx
	movl %eax, %ebx
	movl %edx, %ecx
	negl %ecx
	movl $SYS_MUNMAP, %eax
	int $0x80
	popl %ebx
2:	ret $4

# v02_write(int fd, str buffer, int length) ret int: writes all bytes (retrying after
# interruptions and short writes); the count written, or a negated errno when nothing was.
	.globl "_v02_write"
"_v02_write":
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	xorl %esi, %esi
1:	movl 16(%ebp), %edx
	subl %esi, %edx
	jle 3f
	movl $SYS_WRITE, %eax
	movl 8(%ebp), %ebx
	movl 12(%ebp), %ecx
	addl %esi, %ecx
	int $0x80
	cmpl $EINTR_RESULT, %eax
	je 1b
	testl %eax, %eax
	jl 2f
	jz 3f
	addl %eax, %esi
	jmp 1b
2:	testl %esi, %esi
	jnz 3f
	movl %eax, %esi
3:	movl %esi, %eax
	popl %esi
	popl %ebx
	popl %ebp
	ret

# v02_putc(int fd, char c) ret int: writes one byte.
	.globl "_v02_putc"
"_v02_putc":
	leal 8(%esp), %eax
	pushl $1
	pushl %eax
	pushl 12(%esp)
	call "_v02_write"
	addl $12, %esp
	ret

# v02_getc ret int: the next byte of standard input (0 to 255), or -1 at its end.
	.globl "_v02_getc"
"_v02_getc":
	movl input_position, %eax
	cmpl input_length, %eax
	jl 2f
	pushl %ebx
1:	movl $SYS_READ, %eax
	xorl %ebx, %ebx
	movl $input_buffer, %ecx
	movl $4096, %edx
	int $0x80
	cmpl $EINTR_RESULT, %eax
	je 1b
	popl %ebx
	movl $0, input_position
	testl %eax, %eax
	jg 3f
	movl $0, input_length
	movl $-1, %eax
	ret
3:	movl %eax, input_length
	xorl %eax, %eax
2:	movzbl input_buffer(%eax), %edx
	incl %eax
	movl %eax, input_position
	movl %edx, %eax
	ret

# v02_exit(int code): ends the process with the exit code (taken modulo 256 by Linux).
	.globl "_v02_exit"
"_v02_exit":
	movl 4(%esp), %ebx
	movl $SYS_EXIT_GROUP, %eax
	int $0x80

# v02_argc ret int: the number of program arguments, the program name included.
	.globl "_v02_argc"
"_v02_argc":
	movl argument_pointer, %eax
	movl (%eax), %eax
	ret

# v02_argv(int i) ret str: argument i (0 is the program name), or null out of range.
	.globl "_v02_argv"
"_v02_argv":
	movl 4(%esp), %ecx
	movl argument_pointer, %edx
	xorl %eax, %eax
	cmpl (%edx), %ecx
	jae 1f
	movl 4(%edx,%ecx,4), %eax
1:	ret
