# v02rtl_win32: the 32-bit Windows run-time of Vorlan/02 programs, in GNU as AT&T syntax
# for i686-w64-mingw32-as (COFF); it calls kernel32 only. It holds the process entry, the
# allocator that generated code calls for "new" and "del" (the process heap), the opening
# of files and the other operating-system services that the system unit declares as extern
# procedures, and the structured exception handler that turns a fault into a run-time
# error line. The buffered channels (v02rtl_channels.S) and the error line
# (v02rtl_errors.S) are shared with the Linux run-time and included here; this file gives
# them their system calls.
#
# Names: the C names of the object files carry a leading underscore on this system, which
# is what the bridge writes for everything declared under a language (the startup
# procedure Main$u$ is _main$u$, the system unit's externs _v02_write and so on); the
# routines of V02RTL.INC keep their plain names (l_malloc, l_free). kernel32's routines are
# stdcall: _Name@n, n the bytes of arguments they remove.
#
# Registers: every routine here keeps EBX, ESI, EDI, EBP and ESP, as kernel32's do; EAX,
# ECX and EDX are free. The system unit's externs are cdecl; l_malloc and l_free remove
# their one argument themselves (ret $4).
#
# Exit codes: 0 after Main returns, the code given to v02_exit (Halt), or the number of a
# run-time error (v02rtl_errors.S). Run-time errors come from one exception handler
# registered at the process entry, the outermost of the program's thread: a fault that
# nothing inside handles reaches it, and it never returns.

	.set STD_INPUT_HANDLE, -10
	.set STD_OUTPUT_HANDLE, -11
	.set STD_ERROR_HANDLE, -12
	.set FILE_TYPE_CHAR, 2
	.set HEAP_ZERO_MEMORY, 8
	.set INVALID_HANDLE, -1
	.set GENERIC_READ, 0x80000000
	.set GENERIC_WRITE, 0x40000000
	.set FILE_APPEND_DATA, 4
	.set SYNCHRONIZE, 0x100000
	# Other handles may read, write and delete the file while it is open, as on Linux.
	.set SHARE_ALL, 7
	.set CREATE_ALWAYS, 2
	.set OPEN_EXISTING, 3
	.set OPEN_ALWAYS, 4
	.set FILE_ATTRIBUTE_NORMAL, 0x80
	.set FILE_ATTRIBUTE_DIRECTORY, 0x10

# A file's buffer is one block of the process heap. Handles 3 to 63 are given to files in
# order (the lowest free); CH_FD holds the system's handle.
	.set FILE_BUFFER_SIZE, 16384 - 8

# Exceptions: the record (code, flags, next record, address, parameter count, parameters)
# and the CONTEXT of the saved registers.
	.set ER_CODE, 0
	.set ER_FLAGS, 4
	.set ER_ADDRESS_FAULT, 24	# parameter 1 of an access violation: the address
	.set UNWINDING, 6		# EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
	.set CONTINUE_SEARCH, 1
	.set SEVERITY_ERROR, 0xC0000000
	.set ACCESS_VIOLATION, 0xC0000005
	.set INT_DIVIDE_BY_ZERO, 0xC0000094
	.set INT_OVERFLOW, 0xC0000095
	.set STACK_OVERFLOW, 0xC00000FD
	.set CTX_EDI, 0x9C
	.set CTX_ESI, 0xA0
	.set CTX_EBX, 0xA4
	.set CTX_EDX, 0xA8
	.set CTX_ECX, 0xAC
	.set CTX_EAX, 0xB0
	.set CTX_EBP, 0xB4
	.set CTX_EIP, 0xB8
	.set CTX_ESP, 0xC4
	.set HANDLER_STACK_SIZE, 65536
	# A fault this close to the stack pointer is the stack running into its limit.
	.set STACK_REACH, 65536
	# A fault this close to address 0, on either side, is a reference through null (a
	# negative offset such as the class pointer before an object's fields wraps around).
	.set NULL_REACH, 4096

# The table of procedures for error lines is made of the grouped sections
# v02_procedures$a, $b and $z: the linker joins the sections v02_procedures$... of every
# object into one, in the order of what follows the "$", so the pairs that v02as
# --procedures writes into v02_procedures$b lie between the empty $a (the start, here) and
# the empty $z (the end, here). The run-time's own pairs are in $b too.
	.section v02_procedures$a,"dr"
procedures_start:
	.section v02_procedures$z,"dr"
procedures_stop:
# The table of source lines of the modules translated with -g, v02_lines$b, likewise.
	.section v02_lines$a,"dr"
lines_start:
	.section v02_lines$z,"dr"
lines_stop:

	.bss
	.balign 4
process_heap:		.skip 4
argument_count:		.skip 4
argument_words:		.skip 4		# the pointers, a null one after the last
handling:		.skip 4
fault_record:		.skip 4
transferred:		.skip 4		# what ReadFile and WriteFile report
	.balign 16
handler_stack:		.skip HANDLER_STACK_SIZE

	.data
	.balign 4
code_bounds:
	.long __image_base__, etext
procedures_bounds:
	.long procedures_start, procedures_stop
lines_bounds:
	.long lines_start, lines_stop
# The CONTEXT offsets of EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI: the register numbers of
# an instruction's ModR/M and SIB bytes.
register_offsets:
	.byte CTX_EAX, CTX_ECX, CTX_EDX, CTX_EBX, CTX_ESP, CTX_EBP, CTX_ESI, CTX_EDI

# The run-time's own routines for error lines.
	.section v02_procedures$b,"dr"
	.balign 4
	.long v02_start, name_start, l_malloc, name_malloc, l_free, name_free
	.long channel_of, name_output, "_v02_write", name_write, "_v02_putc", name_putc
	.long "_v02_fgetc", name_fgetc, "_v02_fclose", name_fclose, "_v02_exit", name_exit
	.long "_v02_fopen", name_fopen, "_v02_fexists", name_fexists
	.long "_v02_fdelete", name_fdelete, "_v02_argc", name_argc, "_v02_argv", name_argv
	.long split_command_line, name_arguments, exception_handler, name_fault, runtime_end, 0
	.data
name_start:	.asciz "v02_start"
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
name_arguments:	.asciz "the command line"
name_fault:	.asciz "the exception handler"

	.text

# Process entry (the image's entry point): takes the process heap and the standard
# handles, splits the command line into the program's arguments, registers the exception
# handler, calls the program's startup procedure, writes out what the channels hold and
# ends the process with exit code 0.
	.globl v02_start
v02_start:
	call _GetProcessHeap@0
	movl %eax, process_heap
	pushl $STD_INPUT_HANDLE
	call _GetStdHandle@4
	movl %eax, input_channel + CH_FD
	pushl $STD_OUTPUT_HANDLE
	call _GetStdHandle@4
	movl %eax, output_channel + CH_FD
	pushl $STD_ERROR_HANDLE
	call _GetStdHandle@4
	movl %eax, error_channel + CH_FD
	# Standard output on a console is written at every line end.
	pushl output_channel + CH_FD
	call _GetFileType@4
	cmpl $FILE_TYPE_CHAR, %eax
	jne 1f
	movl $1, output_channel + CH_LINES
1:	call split_command_line
	# The exception registration record: the previous one and the handler.
	pushl $exception_handler
	pushl %fs:0
	movl %esp, %fs:0
	xorl %ebp, %ebp
	call "_main$u$"
	xorl %eax, %eax
	jmp exit_program

# ---------------------------------------------------------------------------------------
# The allocator: zero-filled blocks of the process heap.

# Reached by a jump from l_malloc with the return address on top of the stack: run-time
# error 203 at the call of l_malloc.
out_of_memory:
	movl (%esp), %ebx
	leal -1(%ebx), %ecx
	movl $203, %eax
	jmp run_time_error

# L_MALLOC(size): EAX := a zero-filled block of at least `size` bytes; removes its argument.
	.globl l_malloc
l_malloc:
	movl 4(%esp), %eax
	cmpl $0x7FFFFF00, %eax
	ja out_of_memory
	pushl %eax
	pushl $HEAP_ZERO_MEMORY
	pushl process_heap
	call _HeapAlloc@12
	testl %eax, %eax
	jz out_of_memory
	ret $4

# L_FREE(block): returns a block of l_malloc (or null, which is ignored); removes its
# argument. An address close to null other than null itself is what "del" passes for a
# null object (the reference plus the offset of its class pointer): run-time error 210 at
# the call.
	.globl l_free
l_free:
	movl 4(%esp), %eax
	testl %eax, %eax
	jz 1f
	leal NULL_REACH(%eax), %ecx
	cmpl $2 * NULL_REACH, %ecx
	jb 2f
	pushl %eax
	pushl $0
	pushl process_heap
	call _HeapFree@12
1:	ret $4
2:	movl (%esp), %ebx
	leal -1(%ebx), %ecx
	movl $210, %eax
	jmp run_time_error

# ---------------------------------------------------------------------------------------
# Channels.

	.include "v02rtl_channels.S"

# WriteFile of EDX bytes at ECX to the handle of the channel EBX. EAX := the number
# written, or 0 after a failure.
os_write:
	pushl $0
	pushl $transferred
	pushl %edx
	pushl %ecx
	pushl CH_FD(%ebx)
	call _WriteFile@20
	testl %eax, %eax
	jz 1f
	movl transferred, %eax
1:	ret

# ReadFile of at most EDX bytes into ECX from the handle of the channel EBX. EAX := the
# number read, 0 at the end (a closed pipe included), or -1 after another failure.
os_read:
	pushl $0
	pushl $transferred
	pushl %edx
	pushl %ecx
	pushl CH_FD(%ebx)
	call _ReadFile@20
	testl %eax, %eax
	jz 1f
	movl transferred, %eax
	ret
1:	movl $-1, %eax
	ret

# CloseHandle of the channel EBX. EAX := 0, or -1.
os_close:
	pushl CH_FD(%ebx)
	call _CloseHandle@4
	subl $1, %eax
	ret

# Ends the process with exit code EAX.
os_exit:
	pushl %eax
	call _ExitProcess@4

# ---------------------------------------------------------------------------------------
# Files and the process.

# v02_fopen(str name, int mode) ret int: opens the file for reading (mode 0), writing
# (1: created, or emptied when it exists) or appending (2: created when missing; every
# write goes to the end) with a buffer of its own. Its handle (3 or more), or -1 when the
# name is null, the mode is none of these, the file cannot be opened (a directory cannot),
# or every channel is in use.
	.globl "_v02_fopen"
"_v02_fopen":
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	cmpl $0, 8(%ebp)
	je 9f
	# The lowest free channel.
	movl $FIRST_FILE, %esi
	movl $first_file_channel, %ebx
1:	cmpl $CLOSED, CH_STATE(%ebx)
	je 2f
	incl %esi
	addl $CHANNEL_SIZE, %ebx
	cmpl $CHANNELS, %esi
	jb 1b
	jmp 9f
	# CreateFileA(name, access, sharing, security, disposition, attributes, template).
2:	movl 12(%ebp), %eax
	movl $GENERIC_READ, %ecx
	movl $OPEN_EXISTING, %edx
	cmpl $0, %eax
	je 3f
	movl $GENERIC_WRITE, %ecx
	movl $CREATE_ALWAYS, %edx
	cmpl $1, %eax
	je 3f
	movl $FILE_APPEND_DATA | SYNCHRONIZE, %ecx
	movl $OPEN_ALWAYS, %edx
	cmpl $2, %eax
	jne 9f
3:	pushl $0
	pushl $FILE_ATTRIBUTE_NORMAL
	pushl %edx
	pushl $0
	pushl $SHARE_ALL
	pushl %ecx
	pushl 8(%ebp)
	call _CreateFileA@28
	cmpl $INVALID_HANDLE, %eax
	je 9f
	movl %eax, %edi
	movl $READING, %ecx
	cmpl $0, 12(%ebp)
	je 4f
	movl $WRITING, %ecx
4:	call attach_channel
	jmp 10f
9:	movl $-1, %eax
10:	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret

# v02_fexists(str name) ret int: 1 when a file (not a directory) of that name exists, 0
# otherwise (also for null).
	.globl "_v02_fexists"
"_v02_fexists":
	movl 4(%esp), %eax
	testl %eax, %eax
	jz 1f
	pushl %eax
	call _GetFileAttributesA@4
	cmpl $-1, %eax
	je 2f
	testl $FILE_ATTRIBUTE_DIRECTORY, %eax
	jnz 2f
	movl $1, %eax
	ret
2:	xorl %eax, %eax
1:	ret

# v02_fdelete(str name) ret int: removes the file; 0, or -1 when that failed (or for null).
	.globl "_v02_fdelete"
"_v02_fdelete":
	movl 4(%esp), %eax
	testl %eax, %eax
	jz 1f
	pushl %eax
	call _DeleteFileA@4
	testl %eax, %eax
	jz 1f
	xorl %eax, %eax
	ret
1:	movl $-1, %eax
	ret

# v02_argc ret int: the number of program arguments, the program name included.
	.globl "_v02_argc"
"_v02_argc":
	movl argument_count, %eax
	ret

# v02_argv(int i) ret str: argument i (0 is the program name), or null out of range.
	.globl "_v02_argv"
"_v02_argv":
	movl 4(%esp), %ecx
	xorl %eax, %eax
	cmpl argument_count, %ecx
	jae 1f
	movl argument_words, %eax
	movl (%eax,%ecx,4), %eax
1:	ret

# Splits the process's command line (GetCommandLineA) into argument_count words at
# argument_words, by the rules of the Windows C run-time: words are separated by blanks and
# tabs; a double quote starts or ends a quoted part, in which blanks belong to the word;
# 2n backslashes before a double quote are n backslashes and the quote still counts, 2n + 1
# are n backslashes and a quote that belongs to the word; other backslashes are themselves.
# The first word, the program, ends at the next blank outside quotes and knows no
# backslash rule. The words are copied into one block that is as long as the line.
split_command_line:
	pushl %ebx
	pushl %esi
	pushl %edi
	pushl %ebp
	call _GetCommandLineA@0
	movl %eax, %esi
	# Room: two pointers for every byte of the line and two more, then the text (a word and
	# its zero byte are never longer than what they were made of, and one byte more).
	movl %eax, %edi
	xorl %ecx, %ecx
1:	cmpb $0, (%edi,%ecx)
	je 2f
	incl %ecx
	jmp 1b
2:	leal 16(,%ecx,4), %eax
	pushl %ecx
	pushl %eax
	call l_malloc
	popl %ecx
	movl %eax, argument_words
	leal 8(%eax,%ecx,2), %edi	# EDI: where the words' text goes
	movl %eax, %ebx			# EBX: the next pointer
	# The program: up to a blank outside quotes.
	xorl %edx, %edx			# EDX: 1 inside quotes
	movl %edi, (%ebx)
	addl $4, %ebx
3:	movb (%esi), %al
	testb %al, %al
	jz 5f
	incl %esi
	cmpb $'"', %al
	jne 4f
	xorl $1, %edx
	jmp 3b
4:	testl %edx, %edx
	jnz 41f
	cmpb $' ', %al
	je 5f
	cmpb $'\t', %al
	je 5f
41:	movb %al, (%edi)
	incl %edi
	jmp 3b
5:	movb $0, (%edi)
	incl %edi
	# The other words.
6:	movb (%esi), %al
	cmpb $' ', %al
	je 61f
	cmpb $'\t', %al
	jne 62f
61:	incl %esi
	jmp 6b
62:	testb %al, %al
	jz 20f
	movl %edi, (%ebx)
	addl $4, %ebx
	xorl %edx, %edx
7:	movb (%esi), %al
	testb %al, %al
	jz 19f
	cmpb $'\\', %al
	je 10f
	cmpb $'"', %al
	je 8f
	testl %edx, %edx
	jnz 71f
	cmpb $' ', %al
	je 19f
	cmpb $'\t', %al
	je 19f
71:	movb %al, (%edi)
	incl %edi
	incl %esi
	jmp 7b
8:	xorl $1, %edx
	incl %esi
	jmp 7b
	# Backslashes: ECX counts them.
10:	xorl %ecx, %ecx
11:	cmpb $'\\', (%esi,%ecx)
	jne 12f
	incl %ecx
	jmp 11b
12:	cmpb $'"', (%esi,%ecx)
	je 14f
	# Not before a quote: all of them.
	addl %ecx, %esi
13:	movb $'\\', (%edi)
	incl %edi
	loop 13b
	jmp 7b
14:	addl %ecx, %esi			# ESI: at the quote
	movl %ecx, %ebp
	shrl $1, %ecx
	jz 16f
15:	movb $'\\', (%edi)
	incl %edi
	loop 15b
16:	testl $1, %ebp
	jz 7b				# the quote counts
	movb $'"', (%edi)
	incl %edi
	incl %esi
	jmp 7b
19:	movb $0, (%edi)
	incl %edi
	jmp 6b
20:	movl %ebx, %eax
	subl argument_words, %eax
	shrl $2, %eax
	movl %eax, argument_count
	movl $0, (%ebx)
	popl %ebp
	popl %edi
	popl %esi
	popl %ebx
	ret

# ---------------------------------------------------------------------------------------
# Run-time errors.

# The exception handler: 4(%esp) the exception record, 12(%esp) the CONTEXT. Exceptions
# that are no errors (their severity) and unwinding go on to the next handler; any error
# ends the program with its line. The handler moves to a stack of its own at once, since a
# stack overflow leaves little of the program's, and decides the error from the exception's
# code, the fault address and the faulting instruction.
exception_handler:
	movl 4(%esp), %eax
	testl $UNWINDING, ER_FLAGS(%eax)
	jnz 1f
	movl ER_CODE(%eax), %ecx
	andl $SEVERITY_ERROR, %ecx
	cmpl $SEVERITY_ERROR, %ecx
	je 2f
1:	movl $CONTINUE_SEARCH, %eax
	ret
2:	movl %eax, %esi
	movl 12(%esp), %edi
	movl CTX_EIP(%edi), %ebx
	# A fault in the handler itself (while decoding) is reported where it happened.
	incl handling
	cmpl $1, handling
	je 3f
	movl %ebx, %ecx
	movl $216, %eax
	jmp run_time_error
3:	movl %esi, fault_record
	movl $handler_stack + HANDLER_STACK_SIZE, %esp
	movl ER_CODE(%esi), %eax
	cmpl $INT_DIVIDE_BY_ZERO, %eax
	je division_fault
	cmpl $INT_OVERFLOW, %eax
	je division_fault
	cmpl $STACK_OVERFLOW, %eax
	je 5f
	cmpl $ACCESS_VIOLATION, %eax
	jne 6f
	movl ER_ADDRESS_FAULT(%esi), %edx
	leal NULL_REACH(%edx), %ecx
	cmpl $2 * NULL_REACH, %ecx
	jae 4f
	movl $210, %eax
	jmp fault_report
4:	movl CTX_ESP(%edi), %ecx
	subl %edx, %ecx
	addl $STACK_REACH, %ecx
	cmpl $2 * STACK_REACH, %ecx
	jae 6f
5:	movl $202, %eax
	jmp fault_report
6:	movl $216, %eax
	jmp fault_report

# A divide fault whose instruction division_fault cannot decode: the exception's code
# tells the two errors apart.
division_undecoded:
	movl fault_record, %esi
	movl $200, %eax
	cmpl $INT_OVERFLOW, ER_CODE(%esi)
	jne fault_report
	movl $215, %eax
	jmp fault_report

# ---------------------------------------------------------------------------------------
# The error line.

	.include "v02rtl_errors.S"

# The end of the run-time's code: an address from here on is in no procedure of the run-time.
	.text
runtime_end:
