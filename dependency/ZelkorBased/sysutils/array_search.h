// Searching a plain array of numbers.
#pragma once

namespace ZelkorBased {

// Whether one of the first `count` elements of `array` equals `value`; false for a null array
// or a count of 0.
bool QueryInArray(unsigned int value, unsigned int* array, unsigned int count);

} // namespace ZelkorBased
