// The system classes that live on the thread runtime: tasks, semaphores (as
// wake-up signals) and message ports; and the classes that only need to
// exist here (icons, cursors, timers).
#include "kxsystem.h"
#include "kxoops.h"
#include "kxregister.h"
#include "uxthr.h"

#include <csignal>
#include <map>

namespace {

// The instance part of a task object. The thread description and the object have separate
// lifetimes: the thread can end while the object lives on, and a task can delete its own object
// while its thread still runs.
struct Task {
    ux_thread_t *thread;  // null for a task that stands for an existing thread
    KxTASKENTRY entry;
    KxTAGDATA argument;
    int slot;             // runtime slot of the thread, -1 once it has ended
    int last_signal;
};

struct Semaphore {
    ux_signal_t *signal;
};

// The node must stay the first member: KxMPM_GET casts the KxNODE it takes from the queue straight
// back to a PortMessage.
struct PortMessage {
    KxNODE node;
    KxOBJ receiver;
    KxTAGDATA message;
};

// The port owns its queue nodes and its signal object, but not the messages, which it keeps only
// as words.
struct Port {
    KxLIST queue;
    KxOBJ signal;
    KxULONG replies;
};

// The task of each runtime slot, for KxFindTask.
std::map<int, KxOBJ> &tasks_by_slot() {
    static std::map<int, KxOBJ> tasks;
    return tasks;
}

template <class T> T *part(KxCLASS *cl, KxOBJ obj) { return static_cast<T *>(KxInstData(cl, obj)); }
template <class T> KxTAGDATA word(T *p) { return reinterpret_cast<KxTAGDATA>(p); }

// One registration per class; none has texts.
kx::ClassRegistration task_registration, semaphore_registration, port_registration,
    cursor_registration, timer_registration;

KxCLASS *task_class() { return task_registration.record(); }

// Notes the signal in the task of the thread that is current when it arrives; a thread without a
// task leaves no record. KxTKM_LASTSIGNAL reads the note and does not clear it.
void on_broken_pipe(int sig) {
    auto it = tasks_by_slot().find(current_thread);
    if (it != tasks_by_slot().end() && task_class())
        part<Task>(task_class(), it->second)->last_signal = sig;
}

// The start function of every task thread. Only the first word is used: task_create stores the
// object there as argument 0.
void task_main(KxTAGDATA obj_word, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
               KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
               KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA) {
    auto obj = reinterpret_cast<KxOBJ>(obj_word);
    Task *t = part<Task>(task_class(), obj);
    // Kept in a local because the entry function may delete the object, after which t must not be
    // touched.
    ux_thread_t *description = t->thread;
    // Slot and table entry are set before the entry function runs, so that KxTKCM_FINDTASK already
    // answers this task inside it.
    t->slot = current_thread;
    tasks_by_slot()[current_thread] = obj;
    t->entry(t->argument);
    // The thread ends here; the object stays until its owner deletes it.  A
    // task may also have deleted its own object on the way out: then it is
    // gone from the table, and only its thread description is left to free.
    auto it = tasks_by_slot().find(current_thread);
    if (it != tasks_by_slot().end() && it->second == obj) {
        tasks_by_slot().erase(it);
        t->slot = -1;
    } else {
        // task_delete does not kill the calling thread, so a self-deleted task still has its
        // description here. In the other branch the description stays with the object, and
        // task_delete disposes of it later.
        ux_thread_free(description);
    }
}

// Builds the object through the superclass first, then reads the tags. With an entry function the
// task gets a new thread; without one it stands for the calling thread.
KxTAGDATA task_create(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                      KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
    if (!o) return 0;
    Task *t = part<Task>(cl, o);
    int stack = 0;
    for (KxTAG *item : kx::Tags(tags)) {
        switch (item->ident) {
        case KxTKA_Entry: t->entry = reinterpret_cast<KxTASKENTRY>(item->value); break;
        case KxTKA_Argument: t->argument = item->value; break;
        case KxTKA_StackSize: stack = static_cast<int>(item->value); break;
        }
    }
    // Adopts the calling thread: thread stays null, so deleting this task kills nothing. An
    // earlier task entered for the same slot is replaced in the table.
    if (!t->entry) {
        t->slot = current_thread;
        tasks_by_slot()[current_thread] = o;
        return word(o);
    }
    t->thread = ux_thread_alloc();
    if (!t->thread) {
        // The delete goes straight to the superclass, past task_delete: there is no thread and no
        // table entry to undo yet.
        KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    // Function, argument and stack size must be set before ux_thread_run. The table entry is left
    // to task_main, which runs on the new thread and knows its slot.
    ux_thread_start_func(t->thread, task_main);
    ux_thread_arg(t->thread, 0, word(o));
    if (stack > 0) ux_thread_stack_size(t->thread, stack);
    t->slot = ux_thread_run(t->thread) ? t->thread->os_thread : -1;
    return word(o);
}

void task_delete(Task *t, KxOBJ obj) {
    if (t->thread) {
        // Ends the thread if it still runs, and frees its description.  A
        // task that deletes itself ends with its entry function instead.
        if (!ux_thread_is_self(t->thread)) ux_thread_kill(t->thread);
        t->thread = nullptr;
    }
    // Searches by object, not by slot, because the slot may be -1 and the caller may be another
    // thread. The missing entry also tells task_main that a task deleted itself.
    for (auto it = tasks_by_slot().begin(); it != tasks_by_slot().end();) {
        if (it->second == obj)
            it = tasks_by_slot().erase(it);
        else
            ++it;
    }
}

// Waits on the semaphores named by the KxTKA_Signal tags, in tag order. Null values take no place:
// the signals A, 0, B give the array A, B and n = 2. Signals beyond UX_SIGNAL_BITS are ignored.
KxTAGDATA task_wait(KxTAG *tags) {
    ux_signal_t *signals[UX_SIGNAL_BITS];
    int n = 0;
    KxCLASS *sem = KxClassFind(KxSEMAPHORE_CLID);
    for (KxTAG *item : kx::Tags(tags)) {
        if (item->ident != KxTKA_Signal || !item->value || !sem || n == UX_SIGNAL_BITS) continue;
        signals[n++] = part<Semaphore>(sem, reinterpret_cast<KxOBJ>(item->value))->signal;
    }
    // With nothing to wait for, answers 0 at once instead of blocking.
    if (n == 0) return 0;
    return ux_wait_signals(n, signals);
}

// Classes that hold nothing but answer: the root does the rest.
KxTAGDATA plain_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags, kx::ClassRegistration &registration) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A thread, a wake-up signal and a queue cannot be shared by two objects:
// the classes that hold one make no copies (KxRM_COPY answers null).
KxTAGDATA task_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return task_create(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return 0;
    case KxTKCM_FINDTASK: {
        auto it = tasks_by_slot().find(current_thread);
        return it == tasks_by_slot().end() ? 0 : word(it->second);
    }
    }
    // Past this point obj must be a real object: part<Task> on a class record would take the
    // record's own words for a Task.
    if (KxIsClassRecord(obj)) return plain_dispatch(cl, obj, msg, p1, p2, tags, task_registration);
    switch (msg) {
    // Breaks rather than returns: the task's own part is released first, then the superclass
    // deletes the object.
    case KxRM_DELETE: task_delete(part<Task>(cl, obj), obj); break;
    case KxTKM_WAIT: return task_wait(tags);
    case KxTKM_LASTSIGNAL: return static_cast<KxTAGDATA>(part<Task>(cl, obj)->last_signal);
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA semaphore_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        part<Semaphore>(cl, o)->signal = ux_signal_create();
        return word(o);
    }
    case KxRM_COPY: return 0;
    }
    // A record's words behind its header are its superclass and lists, not
    // a signal: deleting the class's record must not destroy them.
    if (KxIsClassRecord(obj))
        return plain_dispatch(cl, obj, msg, p1, p2, tags, semaphore_registration);
    switch (msg) {
    case KxRM_DELETE:
        if (ux_signal_t *s = part<Semaphore>(cl, obj)->signal) ux_signal_destroy(s);
        break;
    case KxSMM_SET: ux_signal_set(part<Semaphore>(cl, obj)->signal); return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA port_create(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                      KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
    if (!o) return 0;
    Port *p = part<Port>(cl, o);
    KxNewList(&p->queue);
    p->signal = KxObjectCreate(KxSEMAPHORE_CLID, KxTAG_END);
    if (!p->signal) {
        // The port's own delete would go on to delete the signal that could not be made, so only
        // the superclass is asked. The queue is still empty.
        KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return word(o);
}

KxTAGDATA port_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return port_create(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return 0;
    }
    if (KxIsClassRecord(obj)) return plain_dispatch(cl, obj, msg, p1, p2, tags, port_registration);
    Port *p = part<Port>(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        while (KxNODE *n = KxRemHead(&p->queue)) KxFreeMem(n, sizeof(PortMessage));
        KxObjectDelete(p->signal);
        break;
    case KxRM_GET:
        // Each tag's value is the address that receives the answer: an object pointer for the
        // signal, a full KxTAGDATA word for the count. False marks an attribute that is not the
        // port's.
        return kx::walk_attrs(cl, obj, msg, tags, [p](KxTAG *t) {
            if (t->ident == KxMPA_Signal)
                *reinterpret_cast<KxOBJ *>(t->value) = p->signal;
            else if (t->ident == KxMPA_Replies)
                *reinterpret_cast<KxTAGDATA *>(t->value) = p->replies;
            else
                return false;
            return true;
        });
    case KxMPM_PUT: {
        auto *m = static_cast<PortMessage *>(KxAllocMem(sizeof(PortMessage), KxMEMF_CLEAR));
        if (!m) return 0;
        m->receiver = reinterpret_cast<KxOBJ>(p1);
        // The tag-list pointer is itself the message and is not walked as tags.
        m->message = word(tags);
        KxAddTail(&p->queue, &m->node);
        // Set only after the message is queued, so that an owner woken by it finds the message.
        // When memory is short, neither happens and the answer is 0.
        KxSendMsgA(p->signal, KxSMM_SET, 0, 0, nullptr);
        return 1;
    }
    case KxMPM_GET: {
        auto *m = reinterpret_cast<PortMessage *>(KxRemHead(&p->queue));
        if (!m) return 0;
        // The tag-list slot is the address of the caller's variable for the receiver; it stays
        // untouched when the queue is empty.
        if (tags) *reinterpret_cast<KxOBJ *>(tags) = m->receiver;
        KxTAGDATA message = m->message;
        KxFreeMem(m, sizeof *m);
        return message;
    }
    // Only counts the reply; the message is neither queued nor freed.
    case KxMPM_REPLY: ++p->replies; return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A dispatcher has no parameter for its registration, so each registration gets its own instance
// of this function.
template <kx::ClassRegistration &registration>
KxTAGDATA plain(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    return plain_dispatch(cl, obj, msg, p1, p2, tags, registration);
}

int create_class(KxAPP *app, kx::ClassRegistration &registration, KxCLID id, const char *name,
                 KxDISPATCHER d, KxULONG size) {
    return registration.define(app, {}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(0, id, d, size, KxRCA_Name, name, KxRCA_Organization, "Tarnwell",
                             KxTAG_END);
    });
}

} // namespace

extern "C" int KxRegisterTaskClass(KxAPP *app) {
    // A repeated call ends here and does not install the signal handler again.
    if (task_registration.registered()) return 1;
    if (!create_class(app, task_registration, KxTASK_CLID, "kxtask", task_dispatch, sizeof(Task)))
        return 0;
    struct sigaction sa {};
    // By default SIGPIPE ends the process. With a handler, a write to a closed pipe fails with
    // EPIPE instead. The handler holds for the whole process, not just for task threads.
    sa.sa_handler = on_broken_pipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
    return 1;
}

extern "C" int KxRegisterSemaphoreClass(KxAPP *app) {
    return create_class(app, semaphore_registration, KxSEMAPHORE_CLID, "kxsemaphore",
                        semaphore_dispatch, sizeof(Semaphore));
}

extern "C" int KxRegisterMsgPortClass(KxAPP *app) {
    // Each port creates a semaphore object, so that class must exist first.
    if (!KxRegisterSemaphoreClass(app)) return 0;
    return create_class(app, port_registration, KxMSGPORT_CLID, "kxmsgport", port_dispatch,
                        sizeof(Port));
}

extern "C" int KxRegisterCursorClass(KxAPP *app) {
    return create_class(app, cursor_registration, KxCURSOR_CLID, "kxcursor",
                        plain<cursor_registration>, 8);
}

extern "C" int KxRegisterTimerClass(KxAPP *app) {
    return create_class(app, timer_registration, KxTIMER_CLID, "kxtimer",
                        plain<timer_registration>, 8);
}
