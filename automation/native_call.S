// The two entries of native_call.h.
#define ENTRY 8(%ebp)
#define IMAGE 12(%ebp)
#define SIZE 16(%ebp)
#define MISMATCH 20(%ebp)
#define X87_TOP_MASK 0x3800
#define GUARD_WORDS 5

// Leaves the callee's result in place, and the zero flag set when it pushed nothing on the x87 stack. A declaration
// may be wrong about the result's type, and the x87 stack must stay balanced all the same.
.macro CALL_ENTRY
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    fnstsw %ax
    pushl %eax

    // A callee that expects a few more arguments than it gets finds zeros.
    .rept GUARD_WORDS
    pushl $0
    .endr
    movl %esp, %ebx

    // Word by word, so that a large image touches the stack's pages in order.
    movl IMAGE, %esi
    movl SIZE, %ecx
    shrl $2, %ecx
    jz 2f
1:  pushl -4(%esi, %ecx, 4)
    decl %ecx
    jnz 1b
2:  call *ENTRY

    movl MISMATCH, %ecx
    cmpl %ebx, %esp
    setne (%ecx)

    leal -16(%ebp), %esp
    movl %eax, %esi
    fnstsw %ax
    popl %ecx
    xorl %eax, %ecx
    movl %esi, %eax
    testl $X87_TOP_MASK, %ecx
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
.endm

    .text
    .globl _CallWithArgBlock
_CallWithArgBlock:
    CALL_ENTRY
    jz 3f
    fstp %st(0)
3:  ret

    .globl _CallWithArgBlockForDouble
_CallWithArgBlockForDouble:
    CALL_ENTRY
    jnz 3f
    fldz
3:  ret
