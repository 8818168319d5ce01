# v02rtl_channels: the buffered channels of the Vorlan/02 run-time, the same on every system:
# standard input, output and error and the program's files, and the system unit's extern
# procedures that work on them (v02_write, v02_putc, v02_fgetc, v02_getc, v02_fclose,
# v02_exit). Included (`.include`) by the run-time of each system, which supplies the
# system calls below and the opening of files; GNU as AT&T syntax.
#
# What the including file provides, each routine keeping EBX, ESI, EDI and EBP:
#   os_write   writes EDX (> 0) bytes at ECX to the system handle of the channel EBX;
#              EAX := the number written (> 0), or 0 or less after a failure
#   os_read    reads at most EDX bytes into ECX from the channel EBX; EAX := the number
#              read, 0 at the end, below 0 after a failure
#   os_close   closes the system handle of the channel EBX; EAX := 0, or not 0 after a failure
#   os_exit    ends the process with exit code EAX (never returns)
#   l_malloc, l_free: the allocator (file buffers)
#
# Channels: handle h (0 <= h < CHANNELS) is the channel record channels + h * CHANNEL_SIZE.
# 0 is standard input, 1 standard output (buffered; on a terminal written at every line
# end), 2 standard error (not buffered; standard output is written out before anything
# goes to it); files take the lowest free handle from 3 on. CH_FD is the system's handle
# of the channel. A writing channel holds COUNT bytes in its buffer; a reading one has
# LENGTH bytes in its buffer of which the first COUNT were read. A failed write sets FAILED
# (the bytes are dropped); v02_fclose reports it.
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
	.set FIRST_FILE, 3
	.set input_channel, channels
	.set output_channel, channels + CHANNEL_SIZE
	.set error_channel, channels + 2 * CHANNEL_SIZE
	.set first_file_channel, channels + FIRST_FILE * CHANNEL_SIZE

	.bss
	.balign 4
input_buffer:		.skip INPUT_SIZE
output_buffer:		.skip OUTPUT_SIZE

	.data
	.balign 4
# The standard channels hold the system handles 0, 1 and 2 until the process entry sets
# the system's own.
channels:
	.long READING, input_buffer, INPUT_SIZE, 0, 0, 0, 0, 0
	.long WRITING, output_buffer, OUTPUT_SIZE, 0, 0, 0, 0, 1
	.long WRITING, 0, 0, 0, 0, 0, 0, 2
	.skip (CHANNELS - FIRST_FILE) * CHANNEL_SIZE

	.text

# EAX := the channel record of handle EAX, or 0 when the handle is out of range.
channel_of:
	cmpl $CHANNELS, %eax
	jae 1f
	shll $CHANNEL_SHIFT, %eax
	addl $channels, %eax
	ret
1:	xorl %eax, %eax
	ret

# Writes EDX bytes at ECX to the channel EBX, retrying after short writes; standard output
# is written out first when the channel is standard error. EAX := 0, or -1 after a failure
# (which sets the channel's FAILED). Keeps EBX, ESI, EDI and EBP.
write_bytes:
	pushl %esi
	pushl %edi
	movl %ecx, %esi
	movl %edx, %edi
	cmpl $error_channel, %ebx
	jne 1f
	pushl %ebx
	movl $output_channel, %ebx
	call flush_channel
	popl %ebx
1:	testl %edi, %edi
	jle 3f
	movl %esi, %ecx
	movl %edi, %edx
	call os_write
	testl %eax, %eax
	jle 2f
	addl %eax, %esi
	subl %eax, %edi
	jmp 1b
2:	movl $1, CH_FAILED(%ebx)
	movl $-1, %eax
	jmp 4f
3:	xorl %eax, %eax
4:	popl %edi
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

# Writes out every channel and ends the process with exit code EAX.
exit_program:
	pushl %eax
	call flush_all
	popl %eax
	jmp os_exit

# Makes ESI the handle of a file channel reading (ECX = READING) or writing (WRITING) the
# system handle EDI, with a buffer of its own. EAX := ESI. Keeps EBX, ESI, EDI and EBP.
attach_channel:
	pushl %ebx
	pushl %ecx
	pushl $FILE_BUFFER_SIZE
	call l_malloc
	popl %ecx
	movl %esi, %ebx
	shll $CHANNEL_SHIFT, %ebx
	addl $channels, %ebx
	movl %ecx, CH_STATE(%ebx)
	movl %eax, CH_BUFFER(%ebx)
	movl $FILE_BUFFER_SIZE, CH_CAPACITY(%ebx)
	movl $0, CH_COUNT(%ebx)
	movl $0, CH_LENGTH(%ebx)
	movl $0, CH_FAILED(%ebx)
	movl $0, CH_LINES(%ebx)
	movl %edi, CH_FD(%ebx)
	movl %esi, %eax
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
	cmpl $input_channel, %ebx
	jne 2f
	pushl %ebx
	movl $output_channel, %ebx
	call flush_channel
	popl %ebx
2:	movl CH_BUFFER(%ebx), %ecx
	movl CH_CAPACITY(%ebx), %edx
	call os_read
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
	movl $input_channel, %eax
	jmp get_byte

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
1:	cmpl $first_file_channel, %ebx
	jb 2f
	call os_close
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

# v02_exit(int code): writes out every channel and ends the process with the exit code.
	.globl "_v02_exit"
"_v02_exit":
	movl 4(%esp), %eax
	jmp exit_program
