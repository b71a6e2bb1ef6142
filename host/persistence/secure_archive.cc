/*
 * Binds an archive to the caller's buffer by pointer, without copying it.
 */
#include "host/persistence/secure_archive.h"

SecureArchive::SecureArchive(std::vector<unsigned char>& buffer, Mode mode)
    : m_Buffer(&buffer), m_Mode(mode) {}
