/*
 * Turns a Label into an input-method text field. The typed UTF-8 text lives in _inputText, and the
 * field shows that text, a password mask or a placeholder. The input-method callbacks (insertText,
 * deleteBackward, controlKey) edit a copy of the text at the cursor's character index and pass it
 * to setString. setString is the one place that rebuilds the display, updates _charCount and,
 * while the field is attached with the cursor on, splices in the cursor mark. The optional
 * delegate is asked first at each step and vetoes by returning true. _charCount and
 * _cursorPosition count characters, not bytes, so every edit goes through the UTF-8 helpers at the
 * top.
 */
#include "scene/TextFieldTTF.h"

#include <new>
#include <vector>

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

namespace tessera {

namespace {

// A byte of the form 10xxxxxx continues a UTF-8 sequence. The mask keeps the top two bits, so 0xA9
// gives 0x80 and is a continuation byte, while 0xC3 gives 0xC0 and is not.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters as UTF-8 lead bytes (any byte outside 0x80-0xBF).
int countCharacters(const std::string& text)
{
    // Example: "aé" is the bytes 61 C3 A9. Of these, 61 and C3 are lead bytes, so the count is 2.
    // An empty string gives 0.
    int count = 0;
    for (char byte : text)
        if (!isContinuationByte(byte))
            ++count;
    return count;
}

// Byte offset of character `index`, or the end.
size_t offsetOfCharacter(const std::string& text, size_t index)
{
    // Only lead bytes advance the count. For "aé", index 0 gives 0 and index 1 gives 1. Index 2
    // runs off the end and gives 3, so an index past the last character means append.
    size_t seen = 0;
    for (size_t offset = 0; offset < text.size(); ++offset)
    {
        if (isContinuationByte(text[offset]))
            continue;
        if (seen == index)
            return offset;
        ++seen;
    }
    return text.size();
}

// Bytes of the character that starts at `offset`.
size_t characterLength(const std::string& text, size_t offset)
{
    // At or past the end there is no character, and 0 makes a following erase remove nothing.
    if (offset >= text.size())
        return 0;
    size_t length = 1;
    // Takes the lead byte and every continuation byte after it, stopping at the string's end; at
    // offset 1 of "aé" the length is 2.
    while (offset + length < text.size() && isContinuationByte(text[offset + length]))
        ++length;
    return length;
}

} // namespace

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() = default;

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize)
{
    return createWith(new (std::nothrow) TextFieldTTF(), [&](TextFieldTTF* field) {
        return field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize);
    });
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize)
{
    return createWith(new (std::nothrow) TextFieldTTF(),
                      [&](TextFieldTTF* field) { return field->initWithPlaceHolder(placeholder, fontName, fontSize); });
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                                       const std::string& fontName, float fontSize)
{
    // Dimensions and alignment are set first, with the vertical alignment always centred; the
    // shorter overload then sets the font and the text.
    setDimensions(dimensions.width, dimensions.height);
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    _placeHolder = placeholder;
    bool outlineFont = false;
    // A name that points to an existing file is tried as an outline font with a dynamic glyph
    // collection. When the file is missing or setTTFConfig fails, the same name and size are set
    // as a system font.
    if (FileUtils::getInstance()->isFileExist(fontName))
        outlineFont = setTTFConfig(TTFConfig(fontName, fontSize, GlyphCollection::DYNAMIC));
    if (!outlineFont)
    {
        setSystemFontName(fontName);
        setSystemFontSize(fontSize);
    }
    // The field starts empty, so it shows the placeholder in the placeholder colour.
    // Label::setString is called directly because this class's setString would store the
    // placeholder as input text.
    setTextColorInternally(_colorSpaceHolder);
    Label::setString(_placeHolder);
    return true;
}

// --- input method -----------------------------------------------------------------------------------------

bool TextFieldTTF::attachWithIME()
{
    // The keyboard is shown only after a successful base attach, and only if the director has a
    // view; detachWithIME hides it under the same conditions.
    const bool attached = IMEDelegate::attachWithIME();
    if (attached)
        if (GLView* view = _director->getOpenGLView())
            view->setIMEKeyboardState(true);
    return attached;
}

bool TextFieldTTF::detachWithIME()
{
    const bool detached = IMEDelegate::detachWithIME();
    if (detached)
        if (GLView* view = _director->getOpenGLView())
            view->setIMEKeyboardState(false);
    return detached;
}

// The delegate returns true to veto, so its answer is inverted; with no delegate, attaching is
// always allowed. canDetachWithIME below works the same way.
bool TextFieldTTF::canAttachWithIME() { return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true; }

bool TextFieldTTF::canDetachWithIME() { return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true; }

void TextFieldTTF::didAttachWithIME()
{
    // A repeated notification does nothing, so the cursor is not moved back to the end a second
    // time.
    if (_isAttachWithIME)
        return;
    _isAttachWithIME = true;
    if (_cursorEnabled)
    {
        // The cursor goes to the end of the text, and a _cursorShowingTime of 1.0 keeps it visible
        // for a full second before blinking starts.
        _cursorPosition = static_cast<size_t>(_charCount);
        _cursorShowingTime = 1.0f;
    }
    // Re-renders now that _isAttachWithIME is true. The cursor mark appears, and with the cursor
    // on an empty field shows the mark instead of the placeholder.
    setString(_inputText);
}

void TextFieldTTF::didDetachWithIME()
{
    if (!_isAttachWithIME)
        return;
    _isAttachWithIME = false;
    // Rendering after the flag is cleared drops the cursor mark and brings back the placeholder
    // when the text is empty.
    setString(_inputText);
}

void TextFieldTTF::insertText(const char* text, size_t len)
{
    // Exactly len bytes are copied, so the text need not be null-terminated.
    if (!text)
        return;
    std::string insert(text, len);
    // Only the part before the first newline is inserted and the rest is dropped: "ab\ncd" inserts
    // "ab" and then handles the newline.
    const size_t newline = insert.find('\n');
    if (newline != std::string::npos)
        insert.erase(newline);

    if (!insert.empty())
    {
        // A veto here returns at once, which also skips the newline handling below.
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), insert.size()))
            return;
        const int inserted = countCharacters(insert);
        // _charCount must grow before setCursorPosition, whose bound is _charCount. It must also
        // grow before setString, which moves the cursor to the end whenever the count differs.
        // Raising it first leaves the cursor just after the inserted text.
        _charCount += inserted;
        if (_cursorEnabled)
        {
            std::string result = _inputText;
            // The cursor's character index becomes a byte offset: in "aé" with the cursor at 2,
            // the insert lands at byte 3.
            result.insert(offsetOfCharacter(result, _cursorPosition), insert);
            setCursorPosition(_cursorPosition + static_cast<size_t>(inserted));
            setString(result);
        }
        else
        {
            setString(_inputText + insert);
        }
    }

    if (newline == std::string::npos)
        return;
    // The newline goes to the delegate first; unless it takes it, the field detaches.
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1))
        return;
    // Without a delegate, or when the delegate does not take the newline, the newline ends
    // editing.
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    const size_t len = _inputText.length();
    if (len == 0)
        return;
    // The bytes of the last character: its trailing continuation bytes and the lead byte.
    size_t deleteLen = 1;
    // Steps back over continuation bytes to the lead byte. For "aé" (3 bytes), byte 2 is a
    // continuation and byte 1 is not, so deleteLen is 2. The bound deleteLen < len stops at the
    // first byte.
    while (deleteLen < len && isContinuationByte(_inputText[len - deleteLen]))
        ++deleteLen;

    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + len - deleteLen, deleteLen))
        return;

    // When the last character makes up the whole text, the field is cleared outright and the
    // cursor reset to 0, whether or not the cursor is on.
    if (len <= deleteLen)
    {
        _inputText.clear();
        _charCount = 0;
        _cursorPosition = 0;
        setString(_inputText);
        return;
    }

    if (_cursorEnabled)
    {
        // With the cursor on, the character before the cursor is removed, not the last one. The
        // cursor steps back first so that its index names that character. At position 0 nothing
        // happens.
        if (_cursorPosition > 0)
        {
            setCursorPosition(_cursorPosition - 1);
            const std::string result = withoutCharacterAt(_cursorPosition);
            // _charCount is set before setString so the counts match, and setString leaves the
            // cursor in place instead of moving it to the end.
            _charCount = countCharacters(result);
            setString(result);
        }
    }
    else
    {
        setString(_inputText.substr(0, len - deleteLen));
    }
}

std::string TextFieldTTF::withoutCharacterAt(size_t index) const
{
    std::string result = _inputText;
    // An index past the end gives offset size() and length 0, so the copy comes back unchanged.
    const size_t offset = offsetOfCharacter(result, index);
    result.erase(offset, characterLength(result, offset));
    return result;
}

void TextFieldTTF::controlKey(EventKeyboard::KeyCode keyCode)
{
    // Every key, Escape included, is ignored unless the cursor is enabled.
    if (!_cursorEnabled)
        return;
    const size_t count = static_cast<size_t>(_charCount);
    switch (keyCode)
    {
    case EventKeyboard::KeyCode::KEY_ESCAPE:
        detachWithIME();
        break;
    // Cursor moves re-run setString on the unchanged text only to redraw the mark;
    // setCursorPosition also restarts the one-second visible phase.
    case EventKeyboard::KeyCode::KEY_HOME:
    case EventKeyboard::KeyCode::KEY_KP_HOME:
        setCursorPosition(0);
        setString(_inputText);
        break;
    case EventKeyboard::KeyCode::KEY_END:
        setCursorPosition(count);
        setString(_inputText);
        break;
    case EventKeyboard::KeyCode::KEY_LEFT_ARROW:
        if (_cursorPosition > 0)
        {
            setCursorPosition(_cursorPosition - 1);
            setString(_inputText);
        }
        break;
    case EventKeyboard::KeyCode::KEY_RIGHT_ARROW:
        // The cursor may sit at count, just after the last character, but not beyond it.
        if (_cursorPosition < count)
        {
            setCursorPosition(_cursorPosition + 1);
            setString(_inputText);
        }
        break;
    case EventKeyboard::KeyCode::KEY_DELETE:
    case EventKeyboard::KeyCode::KEY_KP_DELETE:
        if (_cursorPosition < count)
        {
            const std::string result = withoutCharacterAt(_cursorPosition);
            _cursorShowingTime = 1.0f;
            // Forward delete removes the character at the cursor, which stays put; the count is
            // updated first for the same reason as in deleteBackward.
            _charCount = countCharacters(result);
            setString(result);
        }
        break;
    default:
        break;
    }
}

// Goes through insertText, so the delegate, the newline rule and the cursor position all apply.
void TextFieldTTF::appendString(const std::string& text) { insertText(text.c_str(), text.length()); }

// --- text and colours ---------------------------------------------------------------------------------------

void TextFieldTTF::setString(const std::string& text)
{
    std::string displayText;
    int charCount = 0;
    if (!text.empty())
    {
        _inputText = text;
        displayText = _inputText;
        charCount = countCharacters(_inputText);
        // In secure mode each character is shown as one copy of _passwordStyleText, and reserve
        // sizes the string for charCount copies.
        if (_secureTextEntry)
        {
            displayText.clear();
            displayText.reserve(_passwordStyleText.size() * static_cast<size_t>(charCount));
            for (int i = 0; i < charCount; ++i)
                displayText += _passwordStyleText;
        }
    }
    else
    {
        _inputText.clear();
    }

    if (_cursorEnabled)
    {
        // A count that differs from the stored one means the text was replaced from outside, so
        // the cursor goes to its end. Edits that keep the cursor in place set _charCount
        // beforehand.
        if (charCount != _charCount)
            _cursorPosition = static_cast<size_t>(charCount);
        // The letters are made again on demand: their indexes have moved.
        std::vector<Node*> letters;
        // The letter nodes are gathered into a vector first, so _letters is not walked while
        // children are being removed.
        letters.reserve(_letters.size());
        for (const auto& entry : _letters)
            letters.push_back(entry.second);
        for (Node* letter : letters)
            Label::removeChild(letter, false);
    }

    // Text is shown when there is input, or when an attached cursor must be drawn over empty
    // input; otherwise the placeholder appears in its own colour.
    if (!_inputText.empty() || (_cursorEnabled && _isAttachWithIME))
    {
        makeStringSupportCursor(displayText);
        setTextColorInternally(_colorText);
        Label::setString(displayText);
    }
    else
    {
        setTextColorInternally(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
    // Stored last so that the comparison above sees the previous count.
    _charCount = charCount;
}

void TextFieldTTF::makeStringSupportCursor(std::string& displayText)
{
    if (!_cursorEnabled || !_isAttachWithIME)
        return;
    std::string mark;
    // The backspace tells the layout that the cursor takes no room.
    if (_currentLabelType == LabelType::TTF || _currentLabelType == LabelType::BMFONT)
        mark += '\b';
    // With TTF or BMFONT labels the mark is two characters, backspace then the cursor char. The
    // visible cursor is therefore letter _cursorPosition + 1, which update blinks.
    mark += _cursorChar;
    if (displayText.empty())
    {
        displayText = mark;
        return;
    }
    const size_t count = static_cast<size_t>(countCharacters(displayText));
    // A cursor beyond the display text is clamped to its end: position 5 in a three-character text
    // becomes 3.
    if (_cursorPosition > count)
        _cursorPosition = count;
    displayText.insert(offsetOfCharacter(displayText, _cursorPosition), mark);
}

void TextFieldTTF::setTextColorInternally(const Color4B& color)
{
    // BMFONT labels are tinted through the node colour, which drops alpha; other label types take
    // the full RGBA colour.
    if (_currentLabelType == LabelType::BMFONT)
        Node::setColor(Color3B(color.r, color.g, color.b));
    else
        Label::setTextColor(color);
}

void TextFieldTTF::setTextColor(const Color4B& textColor)
{
    _colorText = textColor;
    // Applied now only while input is showing; otherwise the colour is kept for the next
    // setString.
    if (!_inputText.empty())
        setTextColorInternally(_colorText);
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) { setColorSpaceHolder(Color4B(color, 255)); }

void TextFieldTTF::setColorSpaceHolder(const Color4B& color)
{
    _colorSpaceHolder = color;
    if (_inputText.empty())
        setTextColorInternally(_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    _placeHolder = text;
    // Redrawn only while the placeholder is actually on display: the field is not attached and has
    // no input.
    if (!_isAttachWithIME && _inputText.empty())
    {
        setTextColorInternally(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (_secureTextEntry == value)
        return;
    _secureTextEntry = value;
    setString(_inputText);
}

void TextFieldTTF::setPasswordTextStyle(const std::string& text)
{
    // An empty style is refused; a real change re-runs setString so the mask is rebuilt.
    if (text.empty() || text == _passwordStyleText)
        return;
    _passwordStyleText = text;
    setString(_inputText);
}

// --- cursor -------------------------------------------------------------------------------------------------

void TextFieldTTF::setCursorEnabled(bool enabled)
{
    if (_cursorEnabled == enabled)
        return;
    _cursorEnabled = enabled;
    if (enabled)
    {
        _cursorPosition = static_cast<size_t>(_charCount);
        // Blinking needs per-frame updates, which are scheduled only for the TTF and BMFONT types
        // that get the backspace-prefixed mark.
        if (_currentLabelType == LabelType::TTF || _currentLabelType == LabelType::BMFONT)
            scheduleUpdate();
    }
    else
    {
        // Disabling resets the cursor to 0 and stops the updates.
        _cursorPosition = 0;
        unscheduleUpdate();
    }
}

void TextFieldTTF::setCursorPosition(size_t cursorPosition)
{
    // Ignored when the cursor is off or the position is past _charCount; a valid move keeps the
    // cursor visible for a full second.
    if (_cursorEnabled && cursorPosition <= static_cast<size_t>(_charCount))
    {
        _cursorPosition = cursorPosition;
        _cursorShowingTime = 1.0f;
    }
}

void TextFieldTTF::setCursorChar(char cursor)
{
    if (_cursorChar == cursor)
        return;
    _cursorChar = cursor;
    setString(_inputText);
}

void TextFieldTTF::setCursorFromPoint(const Vec2& point, const Camera* camera)
{
    if (!_cursorEnabled)
        return;
    // Measured without the cursor mark in the text.
    const bool attached = _isAttachWithIME;
    // Measuring while unattached keeps the mark out of the string, so letter indexes match
    // character indexes. The saved state is restored and redrawn at the end, even on a miss.
    _isAttachWithIME = false;
    setString(_inputText);

    // The result is discarded; the call is made for its effect before _contentSize is read.
    getContentSize();
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    // The point is first tested against the whole field in the node's own space; a miss leaves the
    // cursor unchanged.
    if (isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, nullptr))
    {
        int index = 0;
        for (; index < _lengthOfString; ++index)
        {
            if (static_cast<size_t>(index) >= _lettersInfo.size())
                break;
            const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
            if (!info.valid || info.atlasIndex < 0)
                continue;
            Sprite* letter = getLetter(index);
            if (!letter)
                continue;
            // Each drawn letter is hit-tested as a box of its own width and the line height, in
            // the letter's own space.
            rect.size = Size(letter->getContentSize().width, _lineHeight);
            if (isScreenPointInRect(point, camera, letter->getWorldToNodeTransform(), rect, nullptr))
            {
                setCursorPosition(static_cast<size_t>(index));
                break;
            }
        }
        // A point inside the field but on no letter puts the cursor after the last letter.
        if (index >= _lengthOfString)
            setCursorPosition(static_cast<size_t>(_lengthOfString));
    }

    _isAttachWithIME = attached;
    setString(_inputText);
}

void TextFieldTTF::update(float delta)
{
    if (!_isAttachWithIME)
        return;
    // After a move the value starts at 1.0 and falls by delta each frame. The cursor shows while
    // the value is at or above 0, and below -0.5 it wraps to 0.5. So the cursor stays visible for
    // one second, then hidden and visible phases of half a second alternate.
    _cursorShowingTime -= delta;
    if (_cursorShowingTime < -0.5f)
        _cursorShowingTime = 0.5f;
    // Letter _cursorPosition + 1 is the cursor char following the backspace; if there is no such
    // letter, nothing blinks.
    if (Sprite* cursor = getLetter(static_cast<int>(_cursorPosition) + 1))
    {
        if (_currentLabelType == LabelType::BMFONT)
            cursor->setColor(getColor());
        cursor->setOpacity(_cursorShowingTime >= 0.0f ? 255 : 0);
        cursor->setDirty(true);
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A delegate returning true from onVisit takes over the drawing, and the label is not visited.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags))
        return;
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace tessera
