// The vector table a Cortex-M core reads at reset, for newlib's start-up on the MPS2 board.
//
// The core takes its stack pointer and reset handler from the first two words at address 0, where
// newlib's default linker script puts nothing (its program starts at 0x8000), so the board would
// read zeros and lock up. rdimon's _start sets the stack it gets from the semihosting host, so the
// first word only has to be some RAM: the top of the board's 4 MiB at 0x20000000. The toolchain
// file places this .vectors section at 0 (-Wl,--section-start=.vectors=0). C++, as the probes are,
// so it takes their flags as they are.
extern "C" void _start();

__attribute__((section(".vectors"), used)) static void (*const libc_probe_vectors[2])() = {
    reinterpret_cast<void (*)()>(0x20400000), _start};
