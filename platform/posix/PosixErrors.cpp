/*
 * Turns errno values into Windows error codes with one switch, and such codes into Windows-1251
 * texts with another. Neither function keeps state: the caller stores the code as its last error
 * and may ask for the text much later. Every code that the first switch can give has a text in the
 * second, so a new mapping needs a new text as well.
 */
#include "platform/posix/PosixErrors.h"

#include <cerrno>

#include "text/Cp1251.h"

namespace ranvel::platform {

// On Linux EWOULDBLOCK and EAGAIN are one value, so "no data yet" from a non-blocking read would
// come out as ERROR_ACCESS_DENIED. ReadAsPlanned therefore handles EAGAIN itself before it reports
// an error.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:        // another holder set TIOCEXCL
    case EWOULDBLOCK:  // another holder has the flock
      return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    case ENOBUFS: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
    case ELOOP: return ERROR_INVALID_NAME;
    case ENOTTY:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO:
    case ENXIO:
    case ENODEV: return ERROR_DEVICE_NOT_CONNECTED;
    // An errno not listed, even 0, still gives a failure code.
    default: return ERROR_GEN_FAILURE;
  }
}

std::optional<std::string_view> SystemMessageText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "Операция успешно завершена.\r\n"_cp1251;
    case ERROR_FILE_NOT_FOUND: return "Устройство с указанным именем не найдено.\r\n"_cp1251;
    case ERROR_ACCESS_DENIED:
      return "Отказано в доступе: устройство занято или недоступно.\r\n"_cp1251;
    case ERROR_INVALID_HANDLE: return "Неверный дескриптор.\r\n"_cp1251;
    case ERROR_NOT_ENOUGH_MEMORY: return "Недостаточно памяти для выполнения операции.\r\n"_cp1251;
    case ERROR_GEN_FAILURE: return "Устройство не выполнило операцию.\r\n"_cp1251;
    case ERROR_SHARING_VIOLATION: return "Устройство используется другим процессом.\r\n"_cp1251;
    case ERROR_NOT_SUPPORTED: return "Такой запрос устройство не поддерживает.\r\n"_cp1251;
    case ERROR_INVALID_PARAMETER: return "Неверный параметр.\r\n"_cp1251;
    case ERROR_INSUFFICIENT_BUFFER: return "Буфер слишком мал для данных.\r\n"_cp1251;
    case ERROR_INVALID_NAME: return "Недопустимое имя устройства.\r\n"_cp1251;
    case ERROR_OPERATION_ABORTED: return "Операция прервана.\r\n"_cp1251;
    case ERROR_DEVICE_NOT_CONNECTED: return "Устройство не подключено.\r\n"_cp1251;
    default: return std::nullopt;
  }
}

}  // namespace ranvel::platform
