"""The exceptions of pxkt: one base class, one subclass per common result code."""


class Error(Exception):
    """A pxkt call failed. ``code`` is the library's result code, or None when the library
    raised an error of its own (its message comes through unchanged) or returned nothing."""

    def __init__(self, message, code=None):
        super().__init__(message)
        self.message = message
        self.code = code

    def __reduce__(self):
        return (type(self), (self.message, self.code))


class HasBufferError(Error):
    """-1: the record already has a buffer, a pixel lies beyond the buffer, or a file cannot
    be created, written or read."""


class NullArgumentError(Error):
    """-2: a required buffer or name is missing, or the file is empty."""


class NotRegisteredError(Error):
    """-4: nothing is registered for this format or format pair."""


class FailedError(Error):
    """-5: a conversion or generation step failed."""


class UnsupportedError(Error):
    """-6: unknown pattern or file type, or the file format cannot hold the frame."""


class MismatchError(Error, ValueError):
    """-7: the arguments do not fit each other (geometry, sizes, parameter values)."""


class DescriptorError(Error, ValueError):
    """A descriptor the library's file-name parser does not read as a frame format."""


_BY_CODE = {
    -1: HasBufferError,
    -2: NullArgumentError,
    -4: NotRegisteredError,
    -5: FailedError,
    -6: UnsupportedError,
    -7: MismatchError,
}


def error_for(code, message):
    """The exception for a result code, with its message."""
    return _BY_CODE.get(code, Error)(message, code)
