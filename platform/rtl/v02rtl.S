# v02rtl: the Linux i386 run-time of Vorlan/02 programs, freestanding (no C library), in
# GNU as AT&T syntax; assemble with `as --32 -I platform/rtl`. It holds the process entry,
# the allocator that generated code calls for "new" and "del", the opening of files and the
# other operating-system services that the system unit declares as extern procedures, and
# the signal handler that turns a fault into a run-time error line. The buffered channels
# (v02rtl_channels.S) and the error line (v02rtl_errors.S) are shared with the run-time of
# the other systems and included here; this file gives them their system calls.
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
# Exit codes: 0 after Main returns, the code given to v02_exit (Halt), or the number of a
# run-time error (v02rtl_errors.S): 200 division by zero, 202 stack overflow, 203 out of
# memory, 210 null reference, 215 division overflow, 216 access violation.

	.section .note.GNU-stack,"",@progbits

	.set SYS_READ, 3
	.set SYS_WRITE, 4
	.set SYS_OPEN, 5
	.set SYS_CLOSE, 6
	.set SYS_UNLINK, 10
	.set SYS_IOCTL, 54
	.set SYS_FCNTL, 55
	.set SYS_MUNMAP, 91
	.set SYS_RT_SIGRETURN, 173
	.set SYS_RT_SIGACTION, 174
	.set SYS_SIGALTSTACK, 186
	.set SYS_MMAP2, 192
	.set SYS_STAT64, 195
	.set SYS_FSTAT64, 197
	.set SYS_EXIT_GROUP, 252
	.set EINTR_RESULT, -4

	.set O_WRONLY, 1
	.set O_CREAT, 0x40
	.set O_TRUNC, 0x200
	.set O_APPEND, 0x400
	.set O_LARGEFILE, 0x8000
	.set F_DUPFD, 0
	.set TCGETS, 0x5401
	.set STAT_MODE, 16		# st_mode in the kernel's struct stat64
	.set S_IFMT, 0xF000
	.set S_IFDIR, 0x4000

# Allocator: blocks carry an 8-byte header whose first word is the size class k (block
# size 16 << k, k = 0..16) or, for blocks above 1 MiB, the negated length of their own
# mapping. Small blocks are carved from 4 MiB chunks of anonymous memory (zero-filled by
# the kernel) and recycled through one free list per class; a recycled block is cleared
# before it is handed out again, so every block starts zero-filled.
	.set HEADER, 8
	.set CLASSES, 17
	.set LARGEST_SMALL, 16 << 16
	.set CHUNK, 4 << 20

# A file's buffer is one block of class 10. Handle h of a channel is the file descriptor h:
# v02_fopen gives a file the lowest free descriptor from 3 on.
	.set FILE_BUFFER_SIZE, 16384 - HEADER

# Faults: the kernel's rt_sigaction record (handler, flags, restorer, 8-byte mask), the
# siginfo fields and the ucontext offsets of the saved registers (uc_mcontext at 20).
	.set SIGILL, 4
	.set SIGBUS, 7
	.set SIGFPE, 8
	.set SIGSEGV, 11
	.set SA_SIGINFO, 4
	.set SA_RESTORER, 0x04000000
	.set SA_ONSTACK, 0x08000000
	.set SA_NODEFER, 0x40000000
	.set SI_CODE, 8
	.set SI_ADDR, 12
	.set SEGV_MAPERR, 1
	.set SEGV_ACCERR, 2
	.set FPE_INTOVF, 2
	.set UC_EDI, 36
	.set UC_ESI, 40
	.set UC_EBP, 44
	.set UC_ESP, 48
	.set UC_EBX, 52
	.set UC_EDX, 56
	.set UC_ECX, 60
	.set UC_EAX, 64
	.set UC_EIP, 76
	.set ALTERNATE_STACK_SIZE, 65536
	# A fault this close to the stack pointer is the stack running into its limit.
	.set STACK_REACH, 65536
	# A fault this close to address 0, on either side, is a reference through null (a
	# negative offset such as the class pointer before an object's fields wraps around).
	.set NULL_REACH, 4096

# The table of procedures for error lines is the section v02_procedures: v02as --procedures
# writes the pairs of each module there, the linker puts the sections of every object one
# after the other and marks their bounds with __start_v02_procedures and
# __stop_v02_procedures; the run-time's own pairs come first, so the section is never empty.
	.weak etext
	.weak __executable_start
# A program translated with -g also has the table v02_lines, which v02as writes for each
# module and the linker joins as above. Without such a module the section and its bounds do
# not exist; the weak bounds are then both 0.
	.weak __start_v02_lines
	.weak __stop_v02_lines

	.bss
	.balign 4
argument_pointer:	.skip 4
arena_next:		.skip 4
arena_end:		.skip 4
free_lists:		.skip 4 * CLASSES
handling:		.skip 4
scratch:		.skip 128		# termios or struct stat64
	.balign 16
alternate_stack:	.skip ALTERNATE_STACK_SIZE

	.data
	.balign 4
fault_action:
	.long fault_handler, SA_SIGINFO | SA_ONSTACK | SA_RESTORER | SA_NODEFER, fault_restorer, 0, 0
alternate_stack_record:
	.long alternate_stack, 0, ALTERNATE_STACK_SIZE
code_bounds:
	.long __executable_start, etext
procedures_bounds:
	.long __start_v02_procedures, __stop_v02_procedures
lines_bounds:
	.long __start_v02_lines, __stop_v02_lines
	.set CTX_ESP, UC_ESP
# The ucontext offsets of EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI: the register numbers of
# an instruction's ModR/M and SIB bytes.
register_offsets:
	.byte UC_EAX, UC_ECX, UC_EDX, UC_EBX, UC_ESP, UC_EBP, UC_ESI, UC_EDI

# The run-time's own routines for error lines.
	.section v02_procedures,"a"
	.balign 4
	.long _start, name_start, map_memory, name_allocator, l_malloc, name_malloc
	.long l_free, name_free, channel_of, name_output, "_v02_write", name_write
	.long "_v02_putc", name_putc, "_v02_fgetc", name_fgetc, "_v02_fopen", name_fopen
	.long "_v02_fclose", name_fclose, "_v02_fexists", name_fexists
	.long "_v02_fdelete", name_fdelete, "_v02_exit", name_exit, "_v02_argc", name_argc
	.long "_v02_argv", name_argv, install_fault_handlers, name_fault, runtime_end, 0
	.data
name_start:	.asciz "_start"
name_allocator:	.asciz "the allocator"
name_malloc:	.asciz "l_malloc"
name_free:	.asciz "l_free"
name_output:	.asciz "the output"
name_write:	.asciz "v02_write"
name_putc:	.asciz "v02_putc"
name_fgetc:	.asciz "v02_fgetc"
name_fopen:	.asciz "v02_fopen"
name_fclose:	.asciz "v02_fclose"
name_fexists:	.asciz "v02_fexists"
name_fdelete:	.asciz "v02_fdelete"
name_exit:	.asciz "v02_exit"
name_argc:	.asciz "v02_argc"
name_argv:	.asciz "v02_argv"
name_fault:	.asciz "the fault handler"

	.text

# Process entry: ESP points at argc, then the argv pointers. Installs the fault handlers,
# calls the program's startup procedure, writes out what the channels hold and ends the
# process with exit code 0.
	.globl _start
_start:
	movl %esp, argument_pointer
	call install_fault_handlers
	# Standard output on a terminal is written at every line end.
	movl $SYS_IOCTL, %eax
	movl $1, %ebx
	movl $TCGETS, %ecx
	movl $scratch, %edx
	int $0x80
	testl %eax, %eax
	jnz 1f
	movl $1, output_channel + CH_LINES
1:	xorl %ebp, %ebp
	call "_main$u$"
	xorl %eax, %eax
	jmp exit_program

# ---------------------------------------------------------------------------------------
# System calls of the channels (v02rtl_channels.S).

# write(2) of EDX bytes at ECX to the descriptor of the channel EBX, again after an
# interruption. EAX := the number written, or 0 or less.
os_write:
	pushl %ebx
	movl CH_FD(%ebx), %ebx
1:	movl $SYS_WRITE, %eax
	int $0x80
	cmpl $EINTR_RESULT, %eax
	je 1b
	popl %ebx
	ret

# read(2) of at most EDX bytes into ECX from the descriptor of the channel EBX, again
# after an interruption. EAX := the number read, 0 at the end, or below 0.
os_read:
	pushl %ebx
	movl CH_FD(%ebx), %ebx
1:	movl $SYS_READ, %eax
	int $0x80
	cmpl $EINTR_RESULT, %eax
	je 1b
	popl %ebx
	ret

# close(2) of the descriptor of the channel EBX. EAX := 0, or not 0.
os_close:
	pushl %ebx
	movl $SYS_CLOSE, %eax
	movl CH_FD(%ebx), %ebx
	int $0x80
	popl %ebx
	ret

# Ends the process with exit code EAX.
os_exit:
	movl %eax, %ebx
	movl $SYS_EXIT_GROUP, %eax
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

# Reached by a jump from l_malloc with its saved EDI on top of the stack and the return
# address above it: run-time error 203 at the call of l_malloc.
out_of_memory:
	movl 4(%esp), %ebx
	leal -1(%ebx), %ecx
	movl $203, %eax
	jmp run_time_error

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
	popl %ecx
	testl %eax, %eax
	jz out_of_memory
	movl %eax, %edi
	addl $CHUNK, %eax
	movl %eax, arena_end
	movl %ecx, %eax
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

# L_FREE(block): returns a block of l_malloc (or null, which is ignored); removes its
# argument. An address close to null other than null itself is what "del" passes for a
# null object (the reference plus the offset of its class pointer): run-time error 210 at
# the call.
	.globl l_free
l_free:
	movl 4(%esp), %eax
	testl %eax, %eax
	jz 2f
	leal NULL_REACH(%eax), %ecx
	cmpl $2 * NULL_REACH, %ecx
	jb 3f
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
3:	movl (%esp), %ebx
	leal -1(%ebx), %ecx
	movl $210, %eax
	jmp run_time_error
# ---------------------------------------------------------------------------------------
# Channels.

	.include "v02rtl_channels.S"

# ---------------------------------------------------------------------------------------
# Files and the process.

# v02_fopen(str name, int mode) ret int: opens the file for reading (mode 0), writing
# (1: created, or emptied when it exists) or appending (2: created when missing) with a
# buffer of its own. Its handle (3 or more), or -1 when the name is null, the mode is none
# of these, the file cannot be opened, is a directory (for reading), or every channel is in
# use.
	.globl "_v02_fopen"
"_v02_fopen":
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl 8(%ebp), %ebx
	testl %ebx, %ebx
	jz 9f
	movl 12(%ebp), %eax
	movl $O_LARGEFILE, %ecx
	cmpl $0, %eax
	je 1f
	movl $O_LARGEFILE | O_WRONLY | O_CREAT | O_TRUNC, %ecx
	cmpl $1, %eax
	je 1f
	movl $O_LARGEFILE | O_WRONLY | O_CREAT | O_APPEND, %ecx
	cmpl $2, %eax
	jne 9f
1:	movl $SYS_OPEN, %eax
	movl $0666, %edx
	int $0x80
	testl %eax, %eax
	js 9f
	movl %eax, %esi
	# A descriptor below 3 (standard streams closed by the parent) moves above them.
	cmpl $3, %esi
	jae 2f
	movl $SYS_FCNTL, %eax
	movl %esi, %ebx
	movl $F_DUPFD, %ecx
	movl $3, %edx
	int $0x80
	movl %eax, %edi
	movl $SYS_CLOSE, %eax
	movl %esi, %ebx
	int $0x80
	movl %edi, %esi
	testl %esi, %esi
	js 9f
2:	cmpl $CHANNELS, %esi
	jae 8f
	cmpl $0, 12(%ebp)
	jne 3f
	movl $SYS_FSTAT64, %eax
	movl %esi, %ebx
	movl $scratch, %ecx
	int $0x80
	testl %eax, %eax
	jnz 8f
	movl scratch + STAT_MODE, %eax
	andl $S_IFMT, %eax
	cmpl $S_IFDIR, %eax
	je 8f
3:	movl $READING, %ecx
	cmpl $0, 12(%ebp)
	je 4f
	movl $WRITING, %ecx
4:	movl %esi, %edi
	call attach_channel
	jmp 10f
8:	movl $SYS_CLOSE, %eax
	movl %esi, %ebx
	int $0x80
9:	movl $-1, %eax
10:	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret

	ret

# v02_fexists(str name) ret int: 1 when a file (not a directory) of that name exists, 0
# otherwise (also for null).
	.globl "_v02_fexists"
"_v02_fexists":
	pushl %ebx
	movl 8(%esp), %ebx
	xorl %eax, %eax
	testl %ebx, %ebx
	jz 1f
	movl $SYS_STAT64, %eax
	movl $scratch, %ecx
	int $0x80
	testl %eax, %eax
	movl $0, %eax
	jnz 1f
	movl scratch + STAT_MODE, %ecx
	andl $S_IFMT, %ecx
	cmpl $S_IFDIR, %ecx
	je 1f
	incl %eax
1:	popl %ebx
	ret

# v02_fdelete(str name) ret int: removes the file; 0, or -1 when that failed (or for null).
	.globl "_v02_fdelete"
"_v02_fdelete":
	pushl %ebx
	movl 8(%esp), %ebx
	movl $-1, %eax
	testl %ebx, %ebx
	jz 1f
	movl $SYS_UNLINK, %eax
	int $0x80
	testl %eax, %eax
	jz 1f
	movl $-1, %eax
1:	popl %ebx
	ret

# v02_exit(int code): writes out every channel and ends the process with the exit code
# (taken modulo 256 by Linux).
	.globl "_v02_exit"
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

# ---------------------------------------------------------------------------------------
# Run-time errors.

# An alternate signal stack (so that a stack overflow can be reported) and one handler
# for SIGSEGV, SIGBUS, SIGILL and SIGFPE, installed with the kernel's own calls.
install_fault_handlers:
	pushl %ebx
	pushl %esi
	movl $SYS_SIGALTSTACK, %eax
	movl $alternate_stack_record, %ebx
	xorl %ecx, %ecx
	int $0x80
	movl $SIGSEGV, %ebx
	call 1f
	movl $SIGBUS, %ebx
	call 1f
	movl $SIGILL, %ebx
	call 1f
	movl $SIGFPE, %ebx
	call 1f
	popl %esi
	popl %ebx
	ret
1:	movl $SYS_RT_SIGACTION, %eax
	movl $fault_action, %ecx
	xorl %edx, %edx
	movl $8, %esi
	int $0x80
	ret

# Never used, since every fault ends the process; the kernel wants one with SA_RESTORER.
fault_restorer:
	movl $SYS_RT_SIGRETURN, %eax
	int $0x80

# The handler: 4(%esp) the signal, 8(%esp) its siginfo, 12(%esp) the ucontext. Decides
# the error from the signal, the fault address and the faulting instruction and reports
# it at the faulting instruction.
fault_handler:
	# A fault in the handler itself (while decoding) is reported where it happened.
	incl handling
	cmpl $1, handling
	je 1f
	movl 12(%esp), %edi
	movl UC_EIP(%edi), %ebx
	movl %ebx, %ecx
	movl $216, %eax
	jmp run_time_error
1:	movl 4(%esp), %eax
	movl 8(%esp), %esi
	movl 12(%esp), %edi
	movl UC_EIP(%edi), %ebx
	cmpl $SIGFPE, %eax
	je division_fault
	cmpl $SIGSEGV, %eax
	jne 3f
	movl SI_CODE(%esi), %ecx
	cmpl $SEGV_MAPERR, %ecx
	je 4f
	cmpl $SEGV_ACCERR, %ecx
	jne 3f
4:	movl SI_ADDR(%esi), %edx
	leal NULL_REACH(%edx), %ecx
	cmpl $2 * NULL_REACH, %ecx
	jae 2f
	movl $210, %eax
	jmp fault_report
2:	movl UC_ESP(%edi), %ecx
	subl %edx, %ecx
	addl $STACK_REACH, %ecx
	cmpl $2 * STACK_REACH, %ecx
	jae 3f
	movl $202, %eax
	jmp fault_report
3:	movl $216, %eax
	jmp fault_report

# A divide fault whose instruction division_fault cannot decode: the siginfo code tells
# the two errors apart as far as the kernel can (on x86 it gives the same code for both).
division_undecoded:
	movl 8(%esp), %esi
	movl $200, %eax
	cmpl $FPE_INTOVF, SI_CODE(%esi)
	jne fault_report
	movl $215, %eax
	jmp fault_report

# ---------------------------------------------------------------------------------------
# The error line.

	.include "v02rtl_errors.S"

# The end of the run-time's code: an address from here on is in no procedure of the run-time.
	.text
runtime_end:
