/*
 * Searches linearly up to the first match, so the array needs no order.
 */
#include "sysutils/array_search.h"

namespace ZelkorBased {

bool QueryInArray(unsigned int value, unsigned int* array, unsigned int count)
{
    // Keeps a nonzero count from dereferencing null.
    if (array == nullptr)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        if (array[i] == value)
            return true;
    }
    return false;
}

} // namespace ZelkorBased
