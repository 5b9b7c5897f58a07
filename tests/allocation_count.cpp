// allocation_count.cpp: the allocation counter of the test program. Under AddressSanitizer
// or ThreadSanitizer the sanitizer owns malloc and operator new, so its allocation hook
// counts; in other builds this file replaces every form of operator new and the malloc
// family, forwarding to glibc's own allocator.
#include "allocation_count.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QMV_COUNT_THROUGH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QMV_COUNT_THROUGH_SANITIZER 1
#endif
#endif

namespace {

// Constant-initialised, so the counter is ready before any constructor allocates.
bool counting = false;
AllocationCount counted;

void note(size_t size) {
    if (!counting) return;
    if (counted.allocations == 0) counted.firstSize = size;
    counted.allocations += 1;
    counted.bytes += size;
}

} // namespace

#ifdef QMV_COUNT_THROUGH_SANITIZER

#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's runtime exports the hook without shipping the header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

void onMalloc(const volatile void*, size_t size) {
    note(size);
}
void onFree(const volatile void*) {}

int installHooks() {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return installed != 0 ? 1 : 0;
}

} // namespace

#else

// glibc's allocator under its own names: the replacements below count, then hand over.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) noexcept {
    note(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
    note(size);
    return __libc_realloc(p, size);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
    note(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    note(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    note(size);
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) noexcept {
    note(size);
    return __libc_valloc(size);
}
void* pvalloc(size_t size) noexcept {
    note(size);
    return __libc_pvalloc(size);
}
}

namespace {

int installHooks() {
    return 1;
}

// Counted once here and taken from glibc directly, so the malloc above does not count it
// again. Out of memory, the new handler is called as the standard operator new calls it (the
// importer's child ends through its own); with none, a test program stops.
void* allocate(size_t size, size_t alignment) noexcept {
    note(size);
    if (size == 0) size = 1;
    return alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size)
                                                 : __libc_malloc(size);
}

void* allocateOrStop(size_t size, size_t alignment) {
    void* p = allocate(size, alignment);
    while (!p) {
        const std::new_handler handler = std::get_new_handler();
        if (!handler) std::abort();
        handler();
        p = allocate(size, alignment);
    }
    return p;
}

} // namespace

void* operator new(size_t size) {
    return allocateOrStop(size, 0);
}
void* operator new[](size_t size) {
    return allocateOrStop(size, 0);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return allocateOrStop(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return allocateOrStop(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<size_t>(alignment));
}

void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(p);
}

#endif

int startCountingAllocations() {
    counted = AllocationCount{};
    if (!installHooks()) return 0;
    counting = true;
    return 1;
}

AllocationCount stopCountingAllocations() {
    counting = false;
    return counted;
}
