# v02rtl: the Linux i386 run-time of Vorlan/02 programs, freestanding (no C library),
# in GNU as AT&T syntax; assemble with `as --32`. It holds the process entry, the
# allocator that generated code calls for "new" and "del", the buffered channels behind
# standard input, output and error and the program's files, the handlers that turn a
# fault into a run-time error line, and the operating-system services that the system
# unit declares as extern procedures.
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
# run-time error (see run_time_error): 200 division by zero, 202 stack overflow, 203 out of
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

# Channels: handle h (0 <= h < CHANNELS) is the file descriptor h and the channel record
# channels + h * CHANNEL_SIZE. 0 is standard input, 1 standard output (buffered; on a
# terminal written at every line end), 2 standard error (not buffered; standard output is
# written out before anything goes to it); files opened by v02_fopen take the lowest free
# descriptor from 3 on. A writing channel holds COUNT bytes in its buffer; a reading one
# has LENGTH bytes in its buffer of which the first COUNT were read. A failed write sets
# FAILED (the bytes are dropped); v02_fclose reports it.
	.set CHANNELS, 64
	.set CHANNEL_SHIFT, 5
	.set CHANNEL_SIZE, 1 << CHANNEL_SHIFT
	.set CH_STATE, 0		# CLOSED, READING or WRITING
	.set CH_BUFFER, 4
	.set CH_CAPACITY, 8		# 0: every write goes out at once
	.set CH_COUNT, 12
	.set CH_LENGTH, 16
	.set CH_FAILED, 20
	.set CH_LINES, 24		# 1: written out after every write that holds a line end
	.set CH_FD, 28
	.set CLOSED, 0
	.set READING, 1
	.set WRITING, 2
	.set INPUT_SIZE, 16384
	.set OUTPUT_SIZE, 16384
	.set FILE_BUFFER_SIZE, 16384 - HEADER	# one block of class 10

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

# The table of procedures for error lines is the section v02_procedures: pairs of an
# address and the procedure's name as the user wrote it, a zero-terminated text (a name of
# 0 marks an address in no procedure). v02as --procedures writes the pairs of each module
# there, the linker puts the sections of every object one after the other and marks their
# bounds with __start_v02_procedures and __stop_v02_procedures; the run-time's own pairs
# come first, so the section is never empty.
	.weak etext
	.weak __executable_start
# A program translated with -g also has the table v02_lines: entries of three words, the
# address of a source line's code, its file's name (a zero-terminated text) and the line,
# which v02as writes for each module and the linker joins as above. Without such a module
# the section and its bounds do not exist; the weak bounds are then both 0.
	.weak __start_v02_lines
	.weak __stop_v02_lines

	.bss
	.balign 4
argument_pointer:	.skip 4
arena_next:		.skip 4
arena_end:		.skip 4
free_lists:		.skip 4 * CLASSES
reporting:		.skip 4
handling:		.skip 4
scratch:		.skip 128		# termios or struct stat64
error_line:		.skip 256
input_buffer:		.skip INPUT_SIZE
output_buffer:		.skip OUTPUT_SIZE
	.balign 16
alternate_stack:	.skip ALTERNATE_STACK_SIZE

	.data
	.balign 4
channels:
	.long READING, input_buffer, INPUT_SIZE, 0, 0, 0, 0, 0
output_channel:
	.long WRITING, output_buffer, OUTPUT_SIZE, 0, 0, 0, 0, 1
	.long WRITING, 0, 0, 0, 0, 0, 0, 2
	.skip (CHANNELS - 3) * CHANNEL_SIZE

fault_action:
	.long fault_handler, SA_SIGINFO | SA_ONSTACK | SA_RESTORER | SA_NODEFER, fault_restorer, 0, 0
alternate_stack_record:
	.long alternate_stack, 0, ALTERNATE_STACK_SIZE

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

# Writes out every channel and ends the process with exit code EAX.
exit_program:
	pushl %eax
	call flush_all
	popl %ebx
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

# EAX := the channel record of handle EAX, or 0 when the handle is out of range.
channel_of:
	cmpl $CHANNELS, %eax
	jae 1f
	shll $CHANNEL_SHIFT, %eax
	addl $channels, %eax
	ret
1:	xorl %eax, %eax
	ret

# Writes EDX bytes at ECX to the descriptor of the channel EBX, retrying after
# interruptions and short writes; standard output is written out first when the channel
# is standard error. EAX := 0, or -1 after a failure (which sets the channel's FAILED).
# Keeps EBX, ESI, EDI and EBP.
write_bytes:
	pushl %esi
	pushl %edi
	pushl %ebx
	movl %ecx, %esi
	movl %edx, %edi
	cmpl $2, CH_FD(%ebx)
	jne 1f
	movl $output_channel, %ebx
	call flush_channel
	movl (%esp), %ebx
1:	testl %edi, %edi
	jle 3f
	movl $SYS_WRITE, %eax
	movl CH_FD(%ebx), %ebx
	movl %esi, %ecx
	movl %edi, %edx
	int $0x80
	movl (%esp), %ebx
	cmpl $EINTR_RESULT, %eax
	je 1b
	testl %eax, %eax
	jle 2f
	addl %eax, %esi
	subl %eax, %edi
	jmp 1b
2:	movl $1, CH_FAILED(%ebx)
	movl $-1, %eax
	jmp 4f
3:	xorl %eax, %eax
4:	popl %ebx
	popl %edi
	popl %esi
	ret

# Writes out what the writing channel EBX holds. EAX := 0, or -1 when that failed.
# Keeps EBX, ESI, EDI and EBP.
flush_channel:
	xorl %eax, %eax
	cmpl $WRITING, CH_STATE(%ebx)
	jne 1f
	movl CH_COUNT(%ebx), %edx
	testl %edx, %edx
	jz 1f
	movl $0, CH_COUNT(%ebx)
	movl CH_BUFFER(%ebx), %ecx
	jmp write_bytes
1:	ret

# Writes out every writing channel (failures are recorded in the channels). Keeps EBX,
# ESI, EDI and EBP.
flush_all:
	pushl %ebx
	movl $channels, %ebx
1:	call flush_channel
	addl $CHANNEL_SIZE, %ebx
	cmpl $channels + CHANNELS * CHANNEL_SIZE, %ebx
	jb 1b
	popl %ebx
	ret

# v02_write(int f, str buffer, int length) ret int: the bytes into the buffer of the
# writing channel f, which is written out first when they do not fit; as many bytes as the
# buffer holds or more are written at once. The length, or -1 when f is not open for
# writing or the bytes could not be written.
	.globl "_v02_write"
"_v02_write":
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl 8(%ebp), %eax
	call channel_of
	testl %eax, %eax
	jz 8f
	movl %eax, %ebx
	cmpl $WRITING, CH_STATE(%ebx)
	jne 8f
	movl 16(%ebp), %ecx
	testl %ecx, %ecx
	jle 7f
	movl CH_COUNT(%ebx), %eax
	addl %ecx, %eax
	jc 1f
	cmpl CH_CAPACITY(%ebx), %eax
	jbe 3f
1:	call flush_channel
	movl 16(%ebp), %ecx
	cmpl CH_CAPACITY(%ebx), %ecx
	jb 3f
	movl 12(%ebp), %ecx
	movl 16(%ebp), %edx
	call write_bytes
	testl %eax, %eax
	jnz 8f
	jmp 7f
	# The count grows after the copy, so that a fault while copying leaves the buffer as
	# it was for the writing out before the error's line.
3:	movl 12(%ebp), %esi
	movl CH_BUFFER(%ebx), %edi
	addl CH_COUNT(%ebx), %edi
	cld
	rep movsb
	movl 16(%ebp), %ecx
	addl %ecx, CH_COUNT(%ebx)
	cmpl $0, CH_LINES(%ebx)
	je 7f
	movl 12(%ebp), %edi
	movl 16(%ebp), %ecx
	movb $10, %al
	repne scasb
	jne 7f
	call flush_channel
	testl %eax, %eax
	jnz 8f
7:	movl 16(%ebp), %eax
	jmp 9f
8:	movl $-1, %eax
9:	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret

# v02_putc(int f, char c) ret int: one byte to the writing channel f; 1, or -1 as for
# v02_write.
	.globl "_v02_putc"
"_v02_putc":
	movl 4(%esp), %eax
	call channel_of
	testl %eax, %eax
	jz 1f
	cmpl $WRITING, CH_STATE(%eax)
	jne 1f
	movl CH_COUNT(%eax), %ecx
	cmpl CH_CAPACITY(%eax), %ecx
	jae 2f
	cmpl $0, CH_LINES(%eax)
	jne 2f
	movl CH_BUFFER(%eax), %edx
	addl %ecx, %edx
	incl %ecx
	movl %ecx, CH_COUNT(%eax)
	movzbl 8(%esp), %ecx
	movb %cl, (%edx)
	movl $1, %eax
	ret
1:	movl $-1, %eax
	ret
2:	leal 8(%esp), %eax
	pushl $1
	pushl %eax
	pushl 12(%esp)
	call "_v02_write"
	addl $12, %esp
	cmpl $1, %eax
	je 3f
	movl $-1, %eax
3:	ret

# v02_fgetc(int f) ret int: the next byte of the reading channel f (0 to 255), or -1 at
# its end, after a read error, or when f is not open for reading. Standard output is
# written out before standard input is read.
	.globl "_v02_fgetc"
"_v02_fgetc":
	movl 4(%esp), %eax
	call channel_of
	testl %eax, %eax
	jz 3f
	cmpl $READING, CH_STATE(%eax)
	jne 3f
get_byte:
	movl CH_COUNT(%eax), %ecx
	cmpl CH_LENGTH(%eax), %ecx
	jae 1f
	movl CH_BUFFER(%eax), %edx
	movzbl (%edx,%ecx), %edx
	incl %ecx
	movl %ecx, CH_COUNT(%eax)
	movl %edx, %eax
	ret
1:	pushl %ebx
	movl %eax, %ebx
	cmpl $0, CH_FD(%ebx)
	jne 2f
	pushl %ebx
	movl $output_channel, %ebx
	call flush_channel
	popl %ebx
2:	pushl %ebx
	movl $SYS_READ, %eax
	movl CH_BUFFER(%ebx), %ecx
	movl CH_CAPACITY(%ebx), %edx
	movl CH_FD(%ebx), %ebx
	int $0x80
	popl %ebx
	cmpl $EINTR_RESULT, %eax
	je 2b
	movl $0, CH_COUNT(%ebx)
	testl %eax, %eax
	jle 4f
	movl %eax, CH_LENGTH(%ebx)
	movl %ebx, %eax
	popl %ebx
	jmp get_byte
4:	movl $0, CH_LENGTH(%ebx)
	popl %ebx
3:	movl $-1, %eax
	ret

# v02_getc ret int: the next byte of standard input (0 to 255), or -1 at its end.
	.globl "_v02_getc"
"_v02_getc":
	movl $channels, %eax
	jmp get_byte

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
3:	pushl $FILE_BUFFER_SIZE
	call l_malloc
	movl %esi, %ebx
	shll $CHANNEL_SHIFT, %ebx
	addl $channels, %ebx
	movl $READING, %ecx
	cmpl $0, 12(%ebp)
	je 4f
	movl $WRITING, %ecx
4:	movl %ecx, CH_STATE(%ebx)
	movl %eax, CH_BUFFER(%ebx)
	movl $FILE_BUFFER_SIZE, CH_CAPACITY(%ebx)
	movl $0, CH_COUNT(%ebx)
	movl $0, CH_LENGTH(%ebx)
	movl $0, CH_FAILED(%ebx)
	movl $0, CH_LINES(%ebx)
	movl %esi, CH_FD(%ebx)
	movl %esi, %eax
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

# v02_fclose(int f) ret int: writes out what the channel holds and closes it. 0, or -1
# when f is not open, a write to it failed (now or before) or closing failed. The standard
# channels 0, 1 and 2 are written out but stay open.
	.globl "_v02_fclose"
"_v02_fclose":
	pushl %ebx
	pushl %esi
	movl 12(%esp), %eax
	call channel_of
	testl %eax, %eax
	jz 8f
	movl %eax, %ebx
	cmpl $CLOSED, CH_STATE(%ebx)
	je 8f
	call flush_channel
	movl %eax, %esi
	cmpl $0, CH_FAILED(%ebx)
	je 1f
	movl $-1, %esi
1:	cmpl $3, CH_FD(%ebx)
	jb 2f
	pushl %ebx
	movl $SYS_CLOSE, %eax
	movl CH_FD(%ebx), %ebx
	int $0x80
	popl %ebx
	testl %eax, %eax
	jz 3f
	movl $-1, %esi
3:	pushl CH_BUFFER(%ebx)
	call l_free
	movl $CLOSED, CH_STATE(%ebx)
	movl $0, CH_BUFFER(%ebx)
	movl $0, CH_COUNT(%ebx)
	movl $0, CH_LENGTH(%ebx)
	jmp 9f
2:	movl $0, CH_FAILED(%ebx)
9:	movl %esi, %eax
	popl %esi
	popl %ebx
	ret
8:	movl $-1, %eax
	popl %esi
	popl %ebx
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
"_v02_exit":
	movl 4(%esp), %eax
	jmp exit_program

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

# A divide error: the divisor of the DIV or IDIV at EBX, decoded from its ModR/M byte (and
# SIB byte and displacement) and read from the saved registers or from memory, tells a
# division by zero (200) from a quotient too large, such as the most negative number
# divided by -1 (215). An instruction that cannot be decoded falls back on the siginfo code.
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
	jmp fault_report
division_undecoded:
	movl 8(%esp), %esi
	movl $200, %eax
	cmpl $FPE_INTOVF, SI_CODE(%esi)
	jne fault_report
	movl $215, %eax
	# fall through

# Error EAX at the faulting instruction EBX (EDI: the ucontext). An instruction outside
# the program's code is a call or jump to a bad address: the return address on the stack
# (the instruction after the call) then names the place, when it lies in the code.
fault_report:
	movl %ebx, %ecx
	call in_code
	jc run_time_error
	movl UC_ESP(%edi), %edx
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
	movl $SYS_WRITE, %eax
	movl $2, %ebx
	movl $error_line, %ecx
	movl %edi, %edx
	subl %ecx, %edx
	int $0x80
	movl 8(%esp), %eax
9:	movl %eax, %ebx
	movl $SYS_EXIT_GROUP, %eax
	int $0x80

# Carry set when ECX lies in the program's code (from the start of the image to etext).
in_code:
	cmpl $__executable_start, %ecx
	jb 1f
	cmpl $etext, %ecx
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
# address not above ECX in v02_procedures), or 0 when ECX is outside the code or before
# every procedure; EDX := that entry's address (0 without one).
procedure_name:
	xorl %esi, %esi
	xorl %edx, %edx
	call in_code
	jnc 4f
	pushl %ebx
	pushl %ebp
	xorl %ebp, %ebp			# the best address so far
	movl $__start_v02_procedures, %ebx
1:	cmpl $__stop_v02_procedures, %ebx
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
# EDX: the entry of v02_lines with the greatest address not above ECX and not below EDX (of
# equal addresses the later, the statement whose code is there), or ESI := 0 when there is
# none, as in a procedure translated without -g, or when it is line 0 (code without a place
# in the source, such as the startup procedure). Keeps ECX.
source_line:
	pushl %ebx
	pushl %ebp
	xorl %esi, %esi
	xorl %eax, %eax
	movl %edx, %ebp			# the best address so far
	movl $__start_v02_lines, %ebx
1:	cmpl $__stop_v02_lines, %ebx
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

# The end of the run-time's code: an address from here on is in no procedure of the run-time.
runtime_end:
