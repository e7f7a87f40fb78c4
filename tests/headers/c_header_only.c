/* Compiled by scripts/check-headers.sh in every C mode and as C++: the C header on its
 * own, with nothing before it. */
#include "wavread/wavread.h"

int wavr_check_instance_size(void);
int wavr_check_instance_size(void) { return (int)sizeof(wavr_ReaderInstance); }
