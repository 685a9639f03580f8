/* The file class kxfile (class 5): the one input and output channel of the
 * system.  A file object carries a buffered stream on a named file or a TCP
 * socket; typed values travel most significant byte first.  Failures are
 * results of 0 (or null) and an error number kept in the object (KxRA_Error),
 * which the error database turns into text. */
#ifndef KXFILE_H
#define KXFILE_H

#include "kxclass.h"
#include "kxerrdb.h"
#include "kxroot.h"

KX_BEGIN_DECLS

#define KxFILE_CLID 5

/* Messages.  "tag": arguments in a tag list (KxSendMsg).  "value": a direct
 * call of the dispatcher with p1, p2 and one value or pointer in the place of
 * the tag list (KxFileCall below). */
#define KxFM_READ 5000              /* tag: Buffer, Length, [Actual] -> 1 when all read */
#define KxFM_READLONG 5001          /* value: KxLONG * */
#define KxFM_READWORD 5002          /* value: KxWORD * */
#define KxFM_READFLOAT 5003         /* value: KxFLOAT * */
#define KxFM_READSTR 5004           /* tag: Buffer, Length (limit) -> bytes stored */
#define KxFM_WRITE 5005             /* tag: Buffer, Length, [Actual] -> 1 when all written */
#define KxFM_WRITELONG 5006         /* value: the integer */
#define KxFM_WRITEWORD 5007         /* value: the integer, low 16 bits */
#define KxFM_WRITEFLOAT 5008        /* value: const KxFLOAT * */
#define KxFM_WRITESTR 5009          /* value: string or null, written with its 0 */
#define KxFM_SEEK 5010              /* tag: Offset, Whence -> 0, or -1 */
#define KxFM_REMOVE 5011            /* value: none; deletes file and object -> 0 */
#define KxFM_TELL 5012              /* value: none -> position, or -1 */
#define KxFM_GETS 5013              /* tag: Buffer, Length (size) -> buffer or null */
#define KxFM_SCAN 5014              /* tag, p1 the format: up to ten ScanArg */
#define KxFM_FLUSH 5015             /* value: none */
#define KxFM_FERROR 5016            /* value: none -> stream error indicator */
#define KxFM_PUTC 5017              /* value: the character -> it, or -1 */
#define KxFM_FREAD 5018             /* value: p1 size, p2 count, buffer -> items */
#define KxFM_FWRITE 5019            /* value: p1 size, p2 count, buffer -> items */
#define KxFM_GETC 5020              /* value: none -> 0..255, or -1 */
#define KxFM_PUTS 5021              /* value: string, no terminator written */
#define KxFM_CREATEERRORSTRING 5022 /* value: p1 code, p2 buffer, the argument */
#define KxFM_ACCEPTSOCKET 5023      /* value: KxULONG * error word or null */
#define KxFM_CLOSEACCEPTEDSOCKET 5024
#define KxFM_WRITEFLOAT32 5025      /* value: const KxFLOAT32 * */
#define KxFM_READFLOAT32 5026       /* value: KxFLOAT32 * */
#define KxFM_STATUS 5027            /* value: p1 path, KxFILESTATUS * */
#define KxFM_RENAME 5028            /* value: p1 old path, new path */
#define KxFM_REMOVEFILE 5029        /* value: path */
#define KxFM_GETHOSTNAME 5030       /* value: p1 size, buffer */
#define KxFM_MAKEDIR 5031           /* value: path (made with mode 0755) */
#define KxFM_COPYFILE 5032          /* value: p1 source, destination */
#define KxFM_WRITEBYTE 5033         /* value: the integer, low 8 bits */
#define KxFM_READBYTE 5034          /* value: KxUBYTE * */
#define KxFCM_REMOVEDIR 5035        /* value: path of an empty directory */

/* Attributes: creation tags, KxRM_SET/KxRM_GET and message arguments. */
#define KxFA_Name 5501       /* create: path (backslashes become slashes in place); get */
#define KxFA_Mode 5502       /* create: fopen mode; 'c' or 's' first: a socket (below) */
#define KxFA_Length 5503     /* message argument */
#define KxFA_Buffer 5504     /* message argument */
#define KxFA_Whence 5505     /* 0 start, 1 current, 2 end */
#define KxFA_Offset 5506     /* signed */
#define KxFA_SearchPath 5507 /* create: directories separated by ';' */
#define KxFA_FullPath 5508   /* create: buffer of KxFILE_PATHSIZE bytes for the path opened */
#define KxFA_ScanArg 5509
/* Sockets.  A creation with a host, or with a mode beginning with 'c' or
 * 's', makes a socket object: mode 'c' or 'w' (or any mode but 's' with a
 * host) a client connected to the host, 's' a server listening on every
 * address (KxFM_ACCEPTSOCKET waits for a peer).  Bytes travel in blocks of
 * a 32-bit length and at most 65536 ByteRun1-packed bytes; written bytes
 * wait in a buffer until it is full or KxFM_FLUSH sends them. */
#define KxFA_Host 5510    /* client: host name or dotted address */
#define KxFA_Port 5511    /* TCP port; a server given 0 gets a free one (get it back) */
#define KxFA_Service 5512 /* service name for "tcp", in place of the port */
#define KxFA_Socket 5513  /* a descriptor to adopt (a client uses it as it is); -1 none */
#define KxFA_Actual 5514 /* KxULONG *: count moved */

/* Error numbers (the attribute numbers 5500 to 5508 double as them) and
 * their texts, each with the file's name as its one argument. */
#define KxFILE_ERRORS(X)                                                              \
    X(KxFERR_NONE, 5500, "No error")                                                  \
    /* no such file, or an empty name */                                              \
    X(KxFERR_NOENT, 5501, "No such file or directory:\n %s")                          \
    X(KxFERR_ACCESS, 5502, "Permission denied for file or directory:\n %s")           \
    X(KxFERR_ISDIR, 5503, "Can not open a directory:\n %s")                           \
    X(KxFERR_ROFS, 5504, "Can not write on a read only file system")                  \
    /* I/O error, or the end of the file inside a value */                           \
    X(KxFERR_TRUNCATED, 5505, "File seems to be truncated: \n %s")                    \
    X(KxFERR_TOOBIG, 5506, "File is getting too big: \n %s")                          \
    X(KxFERR_NOSPACE, 5507, "No more space left on disk")                             \
    /* any other system error */                                                      \
    X(KxFERR_UNKNOWN, 5508, "Unknown system error")                                  \
    /* read only from a plain file: anything else could wait for ever or */         \
    /* never end */                                                                 \
    X(KxFERR_FIFO, 5515, "%s is a FIFO")                                              \
    X(KxFERR_DEVICE, 5516, "%s is a device")                                          \
    X(KxFERR_SOCKET, 5517, "%s is a socket")
KX_DECLARE_ERRORS(KxFILE_ERRORS)

/* The path of a file object holds at most this many bytes, terminator
 * included; longer names are refused. */
#define KxFILE_PATHSIZE 256
/* KxFM_CREATEERRORSTRING writes at most this many bytes, terminator
 * included: the caller's buffer holds at least that many. */
#define KxFILE_ERRORSTRING_SIZE 512
/* KxFM_SCAN passes at most this many KxFA_ScanArg pointers. */
#define KxFILE_MAXSCANARGS 10

/* Filled by KxFM_STATUS.  Times in seconds since 1970-01-01 UTC; a size that
 * does not fit 32 bits reads as 0xFFFFFFFF. */
typedef struct KxFILESTATUS {
    KxULONG size;
    KxULONG ctime;
    KxULONG mtime;
} KxFILESTATUS;

KX_EXPORT int KxRegisterFileClass(struct KxAPP *app);
KX_EXPORT int KxIsAbsolutePath(const char *path);
KX_EXPORT char *KxFileNameOfPath(const char *path);
KX_EXPORT char *KxDirectoryOfPath(const char *path, char *destination);
/* Opens path for reading as a file object does: only a plain file is kept
 * open, and nothing waits on the way (a FIFO without a writer, a device).
 * Answers the descriptor, blocking and closed on exec, or -1 with the error
 * number in *error (when given): KxFERR_ISDIR, KxFERR_FIFO, KxFERR_DEVICE,
 * KxFERR_SOCKET, or the one for the system's error. */
KX_EXPORT int KxOpenPlainFile(const char *path, KxULONG *error);

/* The value form: obj's dispatcher with p1, p2 and arg in the place of the
 * tag list. */
static inline KxTAGDATA KxFileCall(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, p1, p2, (KxTAG *)arg);
}

KX_END_DECLS

#ifdef __cplusplus
/* The value form with any argument that converts to a word. */
template <class A> inline KxTAGDATA KxFileCall(KxOBJ obj, KxULONG msg, A arg) {
    return KxFileCall(obj, msg, 0, 0, kx::word(arg));
}
template <class P1, class P2, class A>
inline KxTAGDATA KxFileCall(KxOBJ obj, KxULONG msg, P1 p1, P2 p2, A arg) {
    return KxFileCall(obj, msg, kx::word(p1), kx::word(p2), kx::word(arg));
}

namespace kx {
/* A stored zero-ended string read into buf (size bytes): true when the whole
 * of it, its zero included, was there and fitted.  A short read marks the
 * file (KxRA_Error): the mark is looked for afterwards, and a mark that was
 * there before is put back after a good read. */
inline bool read_ended_string(KxOBJ file, char *buf, KxTAGDATA size) {
    KxTAGDATA before = 0, after = 0;
    KxGetAttrs(file, KxRA_Error, &before, KxTAG_END);
    KxSetAttrs(file, KxRA_Error, 0, KxTAG_END);
    const KxTAGDATA n =
        KxSendMsg(file, KxFM_READSTR, KxFA_Buffer, buf, KxFA_Length, size, KxTAG_END);
    KxGetAttrs(file, KxRA_Error, &after, KxTAG_END);
    if (n == 0 || n > size || buf[n - 1] != '\0' || after) return false;
    KxSetAttrs(file, KxRA_Error, before, KxTAG_END);
    return true;
}
} // namespace kx
#endif

#endif
