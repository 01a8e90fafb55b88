<?xml version="1.0" encoding="UTF-8"?>
<!--
  Tarvex report stylesheet: renders the XML written by the DICOM to XML converter as an HTML report.

  Every element of the input is named <dictionary name>_<8 hex digit tag> (or _<tag> when the
  dictionary does not know the tag); sequence items are <Item> children. Each attribute is looked
  up in two ways at once:
    (Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])
  The first finds it by the name the bundled dictionary gives: one pointer comparison per child.
  The second finds it by the tag at the end of its name, so any dictionary, or none, gives the
  same report; it costs three XPath calls per child and runs only when $generic is true, that is
  unless the caller says element-names="bundled" (Tarvex does for the reports it converted with
  the bundled dictionary). With "bundled" the report takes about a third less work.
  libxslt keys indexed by parent and tag cost more to build than all the lookups of a large
  report, so keys are kept for dose event tables (built only when a report has events).
  Whole-document scans ("//") are avoided: every lookup looks at the children of one node.

  XSLT 1.0 without extension functions, so that a browser can apply it as well as libxslt.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no" doctype-system="about:legacy-compat"/>
  <xsl:strip-space elements="*"/>


  <!-- Values of the irradiation events of dose reports. Events are the top-level items of the
       root container, so the event an item belongs to is its outermost Item ancestor.
       "ev":  event id # concept code # scheme  -> the items of that concept in that event
       "evc": event concept code # concept code # scheme -> the same items over all events of a
              kind, whose first one heads a table column -->
  <xsl:key name="ev" match="*[contains(concat(name(), '$'), '_0040A730$')]/Item"
           use="concat(generate-id(ancestor::Item[last()]), '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080102$')])"/>
  <xsl:key name="evc" match="*[contains(concat(name(), '$'), '_0040A730$')]/Item"
           use="concat(ancestor::Item[last()]/*[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')], '#',
                *[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080102$')])"/>

  <!-- "bundled": the element names are those the bundled tag dictionary gives, so the name
       alone finds an attribute; anything else: the tag at the end of the name decides -->
  <xsl:param name="element-names" select="''"/>
  <xsl:variable name="generic" select="$element-names != 'bundled'"/>

  <!-- A large report may be transformed in parts that the caller joins:
       "frame": the report around the root's own content items, with a comment that reads
         "report-items" where they go. In the frame document a root content item is whole
         when its relationship is HAS OBS CONTEXT or HAS CONCEPT MOD; of the others it holds
         only the relationship, value type and concept name. A report that cannot be cut so
         (its items make event tables, or it selects key objects; running text at the root has
         no place for the comment) comes out whole, without the comment: the caller then
         transforms the whole document instead.
       "items": root content items as the root container shows them, nothing around them;
         the document holds a run of them, the first being the root's item number first-item.
       Anything else: the whole report. -->
  <xsl:param name="report-part" select="''"/>
  <xsl:param name="first-item" select="1"/>

  <xsl:variable name="root" select="/*"/>
    <xsl:variable name="sopClass" select="normalize-space(($root/SOP_Class_UID_00080016 | $root[$generic]/*[contains(concat(name(), '$'), '_00080016$')]))"/>
  <xsl:variable name="isKos" select="$sopClass = '1.2.840.10008.5.1.4.1.1.88.59'"/>

  <!-- ================================================================ document -->
  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="$report-part = 'items'">
        <xsl:call-template name="root-items">
          <xsl:with-param name="kids" select="($root/Content_Sequence_0040A730/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
          <xsl:with-param name="first" select="$first-item"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="report"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="report">
    <xsl:variable name="title">
      <xsl:call-template name="document-title"/>
    </xsl:variable>
    <html>
      <head>
        <meta charset="utf-8"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:value-of select="$title"/>
          <xsl:variable name="pn" select="($root/Patients_Name_00100010 | $root[$generic]/*[contains(concat(name(), '$'), '_00100010$')])"/>
          <xsl:if test="normalize-space($pn) != ''">
            <xsl:text> - </xsl:text>
            <xsl:call-template name="person-name">
              <xsl:with-param name="v" select="$pn"/>
            </xsl:call-template>
          </xsl:if>
        </title>
        <style type="text/css">
          <xsl:call-template name="css"/>
        </style>
      </head>
      <body>
        <div class="report">
          <xsl:call-template name="document-header">
            <xsl:with-param name="title" select="$title"/>
          </xsl:call-template>
          <xsl:if test="$isKos">
            <xsl:call-template name="key-objects"/>
          </xsl:if>
          <xsl:variable name="vt" select="normalize-space(($root/Value_Type_0040A040 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
          <xsl:if test="$vt != '' or ($root/Content_Sequence_0040A730 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')])">
            <xsl:choose>
              <xsl:when test="$isKos">
                <details class="content-details">
                  <summary>Document content</summary>
                  <div class="content">
                    <xsl:apply-templates select="$root" mode="ci">
                      <xsl:with-param name="path" select="'1'"/>
                      <xsl:with-param name="depth" select="0"/>
                    </xsl:apply-templates>
                  </div>
                </details>
              </xsl:when>
              <xsl:otherwise>
                <div class="content">
                  <xsl:apply-templates select="$root" mode="ci">
                    <xsl:with-param name="path" select="'1'"/>
                    <xsl:with-param name="depth" select="0"/>
                  </xsl:apply-templates>
                </div>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:if>
          <xsl:call-template name="all-attributes"/>
          <div class="footer">
            <xsl:call-template name="sop-class-name">
              <xsl:with-param name="uid" select="$sopClass"/>
            </xsl:call-template>
            <xsl:variable name="inst" select="normalize-space(($root/SOP_Instance_UID_00080018 | $root[$generic]/*[contains(concat(name(), '$'), '_00080018$')]))"/>
            <xsl:if test="$inst != ''">
              <xsl:text> · </xsl:text>
              <span class="uid">
                <xsl:value-of select="$inst"/>
              </span>
            </xsl:if>
          </div>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="document-title">
    <xsl:variable name="cn" select="($root/Concept_Name_Code_Sequence_0040A043/Item[1] | $root[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
    <xsl:variable name="meaning"
                  select="normalize-space(($cn/Code_Meaning_00080104 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:choose>
      <xsl:when test="$meaning != ''">
        <xsl:value-of select="$meaning"/>
      </xsl:when>
      <xsl:when test="$sopClass != ''">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$sopClass"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>DICOM Report</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ header -->
  <xsl:template name="document-header">
    <xsl:param name="title"/>
    <div class="doc-header">
      <h1>
        <xsl:value-of select="$title"/>
      </h1>
      <div class="doc-kind">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$sopClass"/>
        </xsl:call-template>
      </div>
      <xsl:call-template name="status-line"/>
      <div class="facts">
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00100010' or substring(name(), string-length(name()) - 7) = '00100020' or substring(name(), string-length(name()) - 7) = '00100030' or substring(name(), string-length(name()) - 7) = '00100040' or substring(name(), string-length(name()) - 7) = '00101010'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Patient</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Name'"/>
                <xsl:with-param name="tag" select="'00100010'"/>
                <xsl:with-param name="kind" select="'PN'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Patient ID'"/>
                <xsl:with-param name="tag" select="'00100020'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Birth date'"/>
                <xsl:with-param name="tag" select="'00100030'"/>
                <xsl:with-param name="kind" select="'DA'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Sex'"/>
                <xsl:with-param name="tag" select="'00100040'"/>
                <xsl:with-param name="kind" select="'SEX'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Age'"/>
                <xsl:with-param name="tag" select="'00101010'"/>
                <xsl:with-param name="kind" select="'AS'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00081030' or substring(name(), string-length(name()) - 7) = '00080020' or substring(name(), string-length(name()) - 7) = '00080030' or substring(name(), string-length(name()) - 7) = '00080050' or substring(name(), string-length(name()) - 7) = '00200010' or substring(name(), string-length(name()) - 7) = '00080090'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Study</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Description'"/>
                <xsl:with-param name="tag" select="'00081030'"/>
              </xsl:call-template>
              <xsl:call-template name="fact-date-time">
                <xsl:with-param name="label" select="'Date'"/>
                <xsl:with-param name="date" select="'00080020'"/>
                <xsl:with-param name="time" select="'00080030'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Accession no.'"/>
                <xsl:with-param name="tag" select="'00080050'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Study ID'"/>
                <xsl:with-param name="tag" select="'00200010'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Referring physician'"/>
                <xsl:with-param name="tag" select="'00080090'"/>
                <xsl:with-param name="kind" select="'PN'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00080060' or substring(name(), string-length(name()) - 7) = '0008103E' or substring(name(), string-length(name()) - 7) = '00200011' or substring(name(), string-length(name()) - 7) = '00080070' or substring(name(), string-length(name()) - 7) = '00081090' or substring(name(), string-length(name()) - 7) = '00080080' or substring(name(), string-length(name()) - 7) = '00081010'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Series and equipment</h3>
            <dl>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Modality'"/>
                <xsl:with-param name="tag" select="'00080060'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Series'"/>
                <xsl:with-param name="tag" select="'0008103E'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Series no.'"/>
                <xsl:with-param name="tag" select="'00200011'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Manufacturer'"/>
                <xsl:with-param name="tag" select="'00080070'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Model'"/>
                <xsl:with-param name="tag" select="'00081090'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Institution'"/>
                <xsl:with-param name="tag" select="'00080080'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Station'"/>
                <xsl:with-param name="tag" select="'00081010'"/>
              </xsl:call-template>
            </dl>
          </div>
        </xsl:if>
        <xsl:if test="$root/*[substring(name(), string-length(name()) - 7) = '00080023' or substring(name(), string-length(name()) - 7) = '00080033' or substring(name(), string-length(name()) - 7) = '0040A491' or substring(name(), string-length(name()) - 7) = '0040A492' or substring(name(), string-length(name()) - 7) = '0040A493' or substring(name(), string-length(name()) - 7) = '0040A496' or substring(name(), string-length(name()) - 7) = '0040A504'][normalize-space(.) != '']">
          <div class="fact-group">
            <h3>Document</h3>
            <dl>
              <xsl:call-template name="fact-date-time">
                <xsl:with-param name="label" select="'Content date'"/>
                <xsl:with-param name="date" select="'00080023'"/>
                <xsl:with-param name="time" select="'00080033'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Completion'"/>
                <xsl:with-param name="tag" select="'0040A491'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Completion note'"/>
                <xsl:with-param name="tag" select="'0040A492'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Verification'"/>
                <xsl:with-param name="tag" select="'0040A493'"/>
              </xsl:call-template>
              <xsl:call-template name="fact">
                <xsl:with-param name="label" select="'Preliminary'"/>
                <xsl:with-param name="tag" select="'0040A496'"/>
              </xsl:call-template>
              <xsl:variable name="tmpl"
                            select="($root/Content_Template_Sequence_0040A504/Item[1]/Template_Identifier_0040DB00 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A504$')]/Item[1]/*[contains(concat(name(), '$'), '_0040DB00$')])"/>
              <xsl:if test="normalize-space($tmpl) != ''">
                <dt>Template</dt>
                <dd>TID <xsl:value-of select="normalize-space($tmpl)"/></dd>
              </xsl:if>
            </dl>
          </div>
        </xsl:if>
      </div>
      <xsl:call-template name="verifiers"/>
      <xsl:call-template name="observer-context"/>
    </div>
  </xsl:template>

  <xsl:template name="status-line">
    <xsl:variable name="completion" select="normalize-space(($root/Completion_Flag_0040A491 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A491$')]))"/>
    <xsl:variable name="verification" select="normalize-space(($root/Verification_Flag_0040A493 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A493$')]))"/>
    <xsl:variable name="preliminary" select="normalize-space(($root/Preliminary_Flag_0040A496 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A496$')]))"/>
    <xsl:if test="$completion != '' or $verification != '' or $preliminary != ''">
      <div class="status">
        <xsl:if test="$completion != ''">
          <span class="badge badge-{translate($completion, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$completion"/>
          </span>
        </xsl:if>
        <xsl:if test="$verification != ''">
          <span class="badge badge-{translate($verification, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$verification"/>
          </span>
        </xsl:if>
        <xsl:if test="$preliminary != ''">
          <span class="badge badge-{translate($preliminary, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')}">
            <xsl:value-of select="$preliminary"/>
          </span>
        </xsl:if>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template name="fact">
    <xsl:param name="label"/>
    <xsl:param name="tag"/>
    <xsl:param name="kind" select="''"/>
    <xsl:variable name="v" select="$root/*[contains(concat(name(), '$'), concat('_', $tag, '$'))]"/>
    <xsl:if test="normalize-space($v) != ''">
      <dt>
        <xsl:value-of select="$label"/>
      </dt>
      <dd>
        <xsl:call-template name="format-value">
          <xsl:with-param name="v" select="string($v)"/>
          <xsl:with-param name="kind" select="$kind"/>
        </xsl:call-template>
      </dd>
    </xsl:if>
  </xsl:template>

  <xsl:template name="fact-date-time">
    <xsl:param name="label"/>
    <xsl:param name="date"/>
    <xsl:param name="time"/>
    <xsl:variable name="d" select="normalize-space($root/*[substring(name(), string-length(name()) - 7) = $date])"/>
    <xsl:variable name="t" select="normalize-space($root/*[substring(name(), string-length(name()) - 7) = $time])"/>
    <xsl:if test="$d != '' or $t != ''">
      <dt>
        <xsl:value-of select="$label"/>
      </dt>
      <dd>
        <xsl:call-template name="format-date">
          <xsl:with-param name="v" select="$d"/>
        </xsl:call-template>
        <xsl:if test="$d != '' and $t != ''">
          <xsl:text> </xsl:text>
        </xsl:if>
        <xsl:call-template name="format-time">
          <xsl:with-param name="v" select="substring-before(concat($t, '.'), '.')"/>
        </xsl:call-template>
      </dd>
    </xsl:if>
  </xsl:template>

  <xsl:template name="verifiers">
    <xsl:variable name="seq" select="($root/Verifying_Observer_Sequence_0040A073 | $root[$generic]/*[contains(concat(name(), '$'), '_0040A073$')])"/>
    <xsl:if test="$seq/Item">
      <div class="verifiers">
        <h3>Verified by</h3>
        <ul>
          <xsl:for-each select="$seq/Item">
            <xsl:variable name="id" select="."/>
            <li>
              <span class="person">
                <xsl:call-template name="person-name">
                  <xsl:with-param name="v" select="($id/Verifying_Observer_Name_0040A075 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A075$')])"/>
                </xsl:call-template>
              </span>
              <xsl:variable name="org" select="normalize-space(($id/Verifying_Organization_0040A027 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A027$')]))"/>
              <xsl:if test="$org != ''">
                <xsl:text>, </xsl:text>
                <xsl:value-of select="$org"/>
              </xsl:if>
              <xsl:variable name="when" select="normalize-space(($id/Verification_DateTime_0040A030 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A030$')]))"/>
              <xsl:if test="$when != ''">
                <span class="muted">
                  <xsl:text> on </xsl:text>
                  <xsl:call-template name="format-datetime">
                    <xsl:with-param name="v" select="$when"/>
                  </xsl:call-template>
                </span>
              </xsl:if>
            </li>
          </xsl:for-each>
        </ul>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- The root container's observation context (observer, subject, procedure) shown in the header. -->
  <xsl:template name="observer-context">
    <xsl:variable name="items" select="($root/Content_Sequence_0040A730/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)[normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')])) = 'HAS OBS CONTEXT']"/>
    <xsl:if test="$items">
      <div class="obs-context">
        <h3>Observation context</h3>
        <dl>
          <xsl:for-each select="$items">
            <xsl:variable name="path" select="concat('1.', count(preceding-sibling::Item) + 1)"/>
            <dt id="item-{$path}">
              <xsl:call-template name="concept-name"/>
            </dt>
            <dd>
              <xsl:call-template name="item-value">
                <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
              </xsl:call-template>
              <xsl:call-template name="attached">
                <xsl:with-param name="kids" select="(Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
                <xsl:with-param name="path" select="$path"/>
                <xsl:with-param name="depth" select="1"/>
              </xsl:call-template>
            </dd>
          </xsl:for-each>
        </dl>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ content items -->
  <!-- One content item ($n = an Item of a Content Sequence, or the root element). -->
  <xsl:template match="*" mode="ci" name="content-item">
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <!-- the relationship, when the parent has not looked it up already -->
    <xsl:param name="rel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
    <xsl:choose>
      <xsl:when test="$vt = 'CONTAINER'">
        <xsl:call-template name="container">
          <xsl:with-param name="path" select="$path"/>
          <xsl:with-param name="depth" select="$depth"/>
          <xsl:with-param name="rel" select="$rel"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$vt = '' and normalize-space((Referenced_Content_Item_Identifier_0040DB73 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])) != ''">
        <div class="item byref" id="item-{$path}">
          <xsl:call-template name="relationship">
            <xsl:with-param name="rel" select="$rel"/>
          </xsl:call-template>
          <xsl:variable name="target" select="translate(normalize-space((Referenced_Content_Item_Identifier_0040DB73 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040DB73$')])), '|\ ', '..')"/>
          <a class="ref" href="#item-{$target}">
            <xsl:text>see item </xsl:text>
            <xsl:value-of select="$target"/>
            <xsl:variable name="tn">
              <xsl:call-template name="item-at-path">
                <xsl:with-param name="n" select="$root"/>
                <xsl:with-param name="skipped" select="$first-item - 1"/>
                <xsl:with-param name="rest" select="substring-after(concat($target, '.'), '.')"/>
              </xsl:call-template>
            </xsl:variable>
            <xsl:if test="$tn != ''">
              <xsl:text>: </xsl:text>
              <xsl:value-of select="$tn"/>
            </xsl:if>
          </a>
        </div>
      </xsl:when>
      <xsl:otherwise>
        <div class="item vt-{$vt}" id="item-{$path}">
          <xsl:if test="$rel != '' and $rel != 'CONTAINS'">
            <span class="rel">
              <xsl:value-of select="translate($rel, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
            </span>
          </xsl:if>
          <xsl:variable name="cm" select="normalize-space((Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Meaning_00080104 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
          <xsl:choose>
            <xsl:when test="$cm != ''">
              <span class="name">
                <xsl:value-of select="$cm"/>
              </span>
              <xsl:text>: </xsl:text>
            </xsl:when>
            <xsl:otherwise>
              <xsl:variable name="cv" select="normalize-space((Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]))"/>
              <xsl:if test="$cv != ''">
                <span class="name">
                  <xsl:value-of select="$cv"/>
                </span>
                <xsl:text>: </xsl:text>
              </xsl:if>
            </xsl:otherwise>
          </xsl:choose>
          <xsl:call-template name="item-value">
            <xsl:with-param name="vt" select="$vt"/>
          </xsl:call-template>
          <xsl:if test="Content_Sequence_0040A730 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]">
            <xsl:call-template name="attached">
              <xsl:with-param name="kids" select="(Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
              <xsl:with-param name="path" select="$path"/>
              <xsl:with-param name="depth" select="$depth"/>
            </xsl:call-template>
          </xsl:if>
        </div>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The concept name of the item at a position path below the root ("2.3" = 3rd child of the
       2nd child), for the text of by-reference links. -->
  <xsl:template name="item-at-path">
    <xsl:param name="n"/>
    <xsl:param name="rest"/>
    <!-- items of $n before the document's first (a part's run starts at first-item) -->
    <xsl:param name="skipped" select="0"/>
    <xsl:choose>
      <xsl:when test="not($n)"/>
      <xsl:when test="$rest = ''">
        <xsl:for-each select="$n">
          <xsl:call-template name="concept-name"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="head" select="substring-before(concat($rest, '.'), '.')"/>
        <xsl:call-template name="item-at-path">
          <xsl:with-param name="n" select="($n/Content_Sequence_0040A730/Item[number($head) - $skipped] | $n[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item[number($head) - $skipped])"/>
          <xsl:with-param name="rest" select="substring-after($rest, '.')"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="relationship">
    <xsl:param name="rel"/>
    <xsl:if test="$rel != '' and $rel != 'CONTAINS'">
      <span class="rel">
        <xsl:value-of select="translate($rel, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- Children of a non-container item: concept modifiers inline, everything else nested below. -->
  <xsl:template name="attached">
    <xsl:param name="kids"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:if test="$kids">
      <xsl:variable name="mods" select="($kids/Relationship_Type_0040A010[normalize-space() = 'HAS CONCEPT MOD'] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item/*[contains(concat(name(), '$'), '_0040A010$')][normalize-space() = 'HAS CONCEPT MOD'])/.."/>
      <xsl:for-each select="$mods">
        <xsl:call-template name="modifier">
          <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:if test="count($mods) != count($kids)">
        <div class="children{substring(' flat', 1, 5 * ($depth &gt; 8))}">
          <xsl:for-each select="$kids">
            <xsl:if test="not($mods) or count(. | $mods) != count($mods)">
              <xsl:call-template name="content-item">
                <xsl:with-param name="path" select="concat($path, '.', position())"/>
                <xsl:with-param name="depth" select="$depth + 1"/>
              </xsl:call-template>
            </xsl:if>
          </xsl:for-each>
        </div>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- A concept modifier shown beside what it modifies: "(name: value)". -->
  <xsl:template name="modifier">
    <xsl:param name="path"/>
    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
    <span class="modifier" id="item-{$path}">
      <span class="name">
        <xsl:call-template name="concept-name"/>
      </span>
      <xsl:text>: </xsl:text>
      <xsl:call-template name="item-value">
        <xsl:with-param name="vt" select="$vt"/>
      </xsl:call-template>
      <xsl:variable name="kids" select="(Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
      <xsl:for-each select="$kids">
        <xsl:call-template name="modifier">
          <xsl:with-param name="path" select="concat($path, '.', position())"/>
        </xsl:call-template>
      </xsl:for-each>
    </span>
  </xsl:template>

  <xsl:template name="container">
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:param name="rel"/>
    <xsl:variable name="kids" select="(Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
    <div class="container{substring(' flat', 1, 5 * ($depth &gt; 8))}" id="item-{$path}">
      <xsl:if test="$depth &gt; 0">
        <xsl:element name="h{($depth + 2) * ($depth &lt;= 4) + 6 * ($depth &gt; 4)}">
          <xsl:if test="$rel != '' and $rel != 'CONTAINS'">
            <span class="rel">
              <xsl:value-of select="translate($rel, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
            </span>
          </xsl:if>
          <xsl:call-template name="concept-name"/>
        </xsl:element>
      </xsl:if>
      <!-- modifiers and properties of the container itself -->
      <xsl:variable name="mods" select="($kids/Relationship_Type_0040A010[normalize-space() = 'HAS CONCEPT MOD'] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item/*[contains(concat(name(), '$'), '_0040A010$')][normalize-space() = 'HAS CONCEPT MOD'])/.."/>
      <xsl:if test="$mods">
        <div class="modifiers">
          <xsl:for-each select="$mods">
            <xsl:call-template name="modifier">
              <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
            </xsl:call-template>
          </xsl:for-each>
        </div>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="normalize-space((Continuity_Of_Content_0040A050 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A050$')])) = 'CONTINUOUS'">
          <!-- running text: TEXT items flow on as one paragraph; anything else stays a block -->
          <div class="running">
            <xsl:for-each select="$kids">
              <xsl:variable name="krel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
              <xsl:if test="$krel != 'HAS CONCEPT MOD' and not($depth = 0 and $krel = 'HAS OBS CONTEXT')">
                <xsl:call-template name="running-item">
                  <xsl:with-param name="path" select="concat($path, '.', position())"/>
                  <xsl:with-param name="depth" select="$depth + 1"/>
                  <xsl:with-param name="rel" select="$krel"/>
                </xsl:call-template>
              </xsl:if>
            </xsl:for-each>
          </div>
        </xsl:when>
        <xsl:when test="$depth = 0">
          <!-- the root: its observation context is in the header, irradiation events in tables -->
          <xsl:variable name="events" select="$kids[(Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113819' or (Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113706']"/>
          <xsl:choose>
            <xsl:when test="$report-part = 'frame' and not($events) and not($isKos)">
              <xsl:comment>report-items</xsl:comment>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="root-items">
                <xsl:with-param name="kids" select="$kids"/>
                <xsl:with-param name="events" select="$events"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:when test="$mods">
          <xsl:for-each select="$kids">
            <xsl:if test="count(. | $mods) != count($mods)">
              <xsl:call-template name="content-item">
                <xsl:with-param name="path" select="concat($path, '.', position())"/>
                <xsl:with-param name="depth" select="$depth + 1"/>
              </xsl:call-template>
            </xsl:if>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:for-each select="$kids">
            <xsl:call-template name="content-item">
              <xsl:with-param name="path" select="concat($path, '.', position())"/>
              <xsl:with-param name="depth" select="$depth + 1"/>
            </xsl:call-template>
          </xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <!-- The root container's own items in its order; the first of kids is the root's item
       number $first. -->
  <xsl:template name="root-items">
    <xsl:param name="kids"/>
    <xsl:param name="events" select="/.."/>
    <xsl:param name="first" select="1"/>
    <xsl:for-each select="$kids">
      <xsl:variable name="krel" select="normalize-space((Relationship_Type_0040A010 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A010$')]))"/>
      <xsl:choose>
        <xsl:when test="$krel = 'HAS CONCEPT MOD' or $krel = 'HAS OBS CONTEXT'"/>
        <xsl:when test="$events and count(. | $events) = count($events)">
          <xsl:if test="generate-id() = generate-id($events[1])">
            <xsl:call-template name="event-tables">
              <xsl:with-param name="events" select="$events"/>
              <xsl:with-param name="path" select="'1'"/>
              <xsl:with-param name="depth" select="0"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="content-item">
            <xsl:with-param name="path" select="concat('1.', $first + position() - 1)"/>
            <xsl:with-param name="depth" select="1"/>
            <xsl:with-param name="rel" select="$krel"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>

  <!-- A child of a CONTINUOUS container: part of the running text. -->
  <xsl:template name="running-item">
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:param name="rel"/>
    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
    <xsl:choose>
      <xsl:when test="$vt = 'TEXT' and not((Content_Sequence_0040A730/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item))">
        <span class="run" id="item-{$path}">
          <span class="run-name">
            <xsl:call-template name="concept-name"/>
            <xsl:text>: </xsl:text>
          </span>
          <xsl:call-template name="item-value">
            <xsl:with-param name="vt" select="$vt"/>
          </xsl:call-template>
        </span>
        <xsl:text> </xsl:text>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates select="." mode="ci">
          <xsl:with-param name="path" select="$path"/>
          <xsl:with-param name="depth" select="$depth"/>
          <xsl:with-param name="rel" select="$rel"/>
        </xsl:apply-templates>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ values -->
  <xsl:template name="concept-name">
    <xsl:variable name="cn" select="(Concept_Name_Code_Sequence_0040A043/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
    <xsl:variable name="meaning" select="normalize-space(($cn/Code_Meaning_00080104 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:choose>
      <xsl:when test="$meaning != ''">
        <xsl:value-of select="$meaning"/>
      </xsl:when>
      <xsl:when test="$cn">
        <xsl:value-of select="normalize-space(($cn/Code_Value_00080100 | $cn[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- A coded entry: meaning (value, scheme). -->
  <xsl:template name="code">
    <xsl:param name="show-code" select="true()"/>
    <xsl:variable name="meaning" select="normalize-space((Code_Meaning_00080104 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
    <xsl:variable name="value" select="concat(normalize-space((Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080100$')])), normalize-space((Long_Code_Value_00080119 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080119$')])), normalize-space((URN_Code_Value_00080120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080120$')])))"/>
    <xsl:variable name="scheme" select="normalize-space((Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080102$')]))"/>
    <span class="code-meaning">
      <xsl:choose>
        <xsl:when test="$meaning != ''"><xsl:value-of select="$meaning"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
      </xsl:choose>
    </span>
    <xsl:if test="$show-code and ($value != '' or $scheme != '')">
      <span class="code">
        <xsl:text> (</xsl:text>
        <xsl:value-of select="$value"/>
        <xsl:text>, </xsl:text>
        <xsl:value-of select="$scheme"/>
        <xsl:variable name="ver" select="normalize-space((Coding_Scheme_Version_00080103 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080103$')]))"/>
        <xsl:if test="$ver != ''">
          <xsl:text> [</xsl:text>
          <xsl:value-of select="$ver"/>
          <xsl:text>]</xsl:text>
        </xsl:if>
        <xsl:text>)</xsl:text>
      </span>
    </xsl:if>
  </xsl:template>

  <xsl:template name="item-value">
    <xsl:param name="vt"/>
    <span class="value">
      <xsl:choose>
        <xsl:when test="$vt = 'TEXT'">
          <span class="text">
            <xsl:value-of select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')])"/>
          </span>
        </xsl:when>
        <xsl:when test="$vt = 'CODE'">
          <xsl:for-each select="(Concept_Code_Sequence_0040A168/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A168$')]/Item)">
            <xsl:call-template name="code"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:when test="$vt = 'NUM'">
          <xsl:call-template name="num-value"/>
        </xsl:when>
        <xsl:when test="$vt = 'IMAGE' or $vt = 'COMPOSITE' or $vt = 'WAVEFORM'">
          <xsl:for-each select="(Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item)">
            <xsl:call-template name="reference"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:when test="$vt = 'DATETIME'">
          <xsl:call-template name="format-datetime">
            <xsl:with-param name="v" select="normalize-space((DateTime_0040A120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A120$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'PNAME'">
          <xsl:call-template name="person-name">
            <xsl:with-param name="v" select="(Person_Name_0040A123 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A123$')])"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'UIDREF'">
          <span class="uid">
            <xsl:value-of select="normalize-space((UID_0040A124 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A124$')]))"/>
          </span>
        </xsl:when>
        <xsl:when test="$vt = 'DATE'">
          <xsl:call-template name="format-date">
            <xsl:with-param name="v" select="normalize-space((Date_0040A121 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A121$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'TIME'">
          <xsl:call-template name="format-time">
            <xsl:with-param name="v" select="normalize-space((Time_0040A122 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A122$')]))"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'SCOORD' or $vt = 'SCOORD3D'">
          <xsl:call-template name="scoord">
            <xsl:with-param name="id" select="."/>
            <xsl:with-param name="dims" select="2 + ($vt = 'SCOORD3D')"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'TCOORD'">
          <xsl:call-template name="tcoord">
            <xsl:with-param name="id" select="."/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$vt = 'CONTAINER'"/>
        <xsl:otherwise>
          <!-- an unknown value type: show whatever value attributes it carries -->
          <xsl:for-each select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')]) | (UID_0040A124 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A124$')]) | (Person_Name_0040A123 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A123$')]) | (DateTime_0040A120 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A120$')])">
            <xsl:value-of select="normalize-space(.)"/>
            <xsl:text> </xsl:text>
          </xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
    </span>
  </xsl:template>

  <xsl:template name="num-value">
    <xsl:param name="column-unit" select="'#'"/>
    <xsl:variable name="mv" select="(Measured_Value_Sequence_0040A300/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1])"/>
    <!-- the float value only counts when the decimal string is absent -->
    <xsl:variable name="text" select="normalize-space(($mv/Numeric_Value_0040A30A | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A30A$')]))"/>
    <xsl:choose>
      <xsl:when test="$text != ''">
        <span class="number">
          <xsl:value-of select="translate($text, '\', ' ')"/>
        </span>
      </xsl:when>
      <xsl:when test="$mv">
        <xsl:variable name="float" select="normalize-space(($mv/Floating_Point_Value_0040A161 | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A161$')]))"/>
        <xsl:if test="$float != ''">
          <span class="number">
            <xsl:call-template name="trim-decimal">
              <xsl:with-param name="v" select="$float"/>
            </xsl:call-template>
          </span>
        </xsl:if>
      </xsl:when>
    </xsl:choose>
    <xsl:variable name="unit" select="($mv/Measurement_Units_Code_Sequence_004008EA/Item[1] | $mv[$generic]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1])"/>
    <xsl:variable name="ucum" select="normalize-space(($unit/Code_Value_00080100 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/>
    <xsl:if test="$unit and $ucum != $column-unit">
      <xsl:variable name="umeaning" select="normalize-space(($unit/Code_Meaning_00080104 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
      <xsl:text> </xsl:text>
      <span class="unit" title="{$ucum}">
        <xsl:value-of select="concat($umeaning, substring($ucum, 1 div ($umeaning = '')))"/>
      </span>
      <xsl:if test="$ucum != '' and $ucum != $umeaning and $ucum != '1' and not(starts-with($ucum, '{'))">
        <span class="code">
          <xsl:choose>
            <xsl:when test="starts-with($ucum, '[')"><xsl:text> </xsl:text><xsl:value-of select="$ucum"/></xsl:when>
            <xsl:otherwise> [<xsl:value-of select="$ucum"/>]</xsl:otherwise>
          </xsl:choose>
        </span>
      </xsl:if>
    </xsl:if>
    <!-- qualifiers: in the item (missing or special values) and in the measured value -->
    <xsl:variable name="qualifiers" select="(Numeric_Value_Qualifier_Code_Sequence_0040A301/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A301$')]/Item) | ($mv/Numeric_Value_Qualifier_Code_Sequence_0040A301/Item | $mv[$generic]/*[contains(concat(name(), '$'), '_0040A301$')]/Item)"/>
    <xsl:for-each select="$qualifiers">
      <span class="qualifier">
        <xsl:call-template name="code">
          <xsl:with-param name="show-code" select="false()"/>
        </xsl:call-template>
      </span>
    </xsl:for-each>
    <xsl:if test="not($mv) and not($qualifiers)">
      <span class="missing">no value</span>
    </xsl:if>
  </xsl:template>

  <!-- A reference to a stored object: SOP class by name, instance, frames, segments, channels. -->
  <xsl:template name="reference">
    <xsl:variable name="cls" select="normalize-space((Referenced_SOP_Class_UID_00081150 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
    <xsl:variable name="inst" select="normalize-space((Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
    <span class="reference">
      <span class="sop-class" title="{$cls}">
        <xsl:call-template name="sop-class-name">
          <xsl:with-param name="uid" select="$cls"/>
        </xsl:call-template>
      </span>
      <xsl:variable name="frames" select="normalize-space((Referenced_Frame_Number_00081160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081160$')]))"/>
      <xsl:if test="$frames != ''">
        <xsl:text>, frame </xsl:text>
        <xsl:value-of select="translate($frames, '\|', ',,')"/>
      </xsl:if>
      <xsl:variable name="segments" select="normalize-space((Referenced_Segment_Number_0062000B | self::node()[$generic]/*[contains(concat(name(), '$'), '_0062000B$')]))"/>
      <xsl:if test="$segments != ''">
        <xsl:text>, segment </xsl:text>
        <xsl:value-of select="translate($segments, '\|', ',,')"/>
      </xsl:if>
      <xsl:variable name="channels" select="normalize-space((Referenced_Waveform_Channels_0040A0B0 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A0B0$')]))"/>
      <xsl:if test="$channels != ''">
        <xsl:text>, channels </xsl:text>
        <xsl:value-of select="translate($channels, '\|', ',,')"/>
      </xsl:if>
      <xsl:if test="$inst != ''">
        <xsl:text> </xsl:text>
        <span class="uid">
          <xsl:value-of select="$inst"/>
        </span>
      </xsl:if>
      <xsl:for-each select="(Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item)">
        <span class="muted">
          <xsl:text> with </xsl:text>
          <xsl:call-template name="sop-class-name">
            <xsl:with-param name="uid" select="normalize-space((Referenced_SOP_Class_UID_00081150 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
          </xsl:call-template>
          <xsl:text> </xsl:text>
          <span class="uid">
            <xsl:value-of select="normalize-space((Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
          </span>
        </span>
      </xsl:for-each>
    </span>
  </xsl:template>

  <xsl:template name="scoord">
    <xsl:param name="id"/>
    <xsl:param name="dims"/>
    <xsl:variable name="type" select="normalize-space(($id/Graphic_Type_00700023 | $id[$generic]/*[contains(concat(name(), '$'), '_00700023$')]))"/>
    <xsl:variable name="data" select="normalize-space(($id/Graphic_Data_00700022 | $id[$generic]/*[contains(concat(name(), '$'), '_00700022$')]))"/>
    <span class="graphic-type">
      <xsl:value-of select="$type"/>
    </span>
    <xsl:if test="$data != ''">
      <xsl:variable name="count" select="string-length($data) - string-length(translate($data, '|\', '')) + 1"/>
      <xsl:text> </xsl:text>
      <span class="coords">
        <xsl:call-template name="points">
          <xsl:with-param name="rest" select="translate($data, '\', '|')"/>
          <xsl:with-param name="dims" select="$dims"/>
          <xsl:with-param name="left" select="24"/>
        </xsl:call-template>
      </span>
      <xsl:if test="$count &gt; 24 * $dims">
        <span class="muted"> … <xsl:value-of select="floor($count div $dims)"/> points</span>
      </xsl:if>
    </xsl:if>
    <xsl:variable name="frame" select="normalize-space(($id/Referenced_Frame_of_Reference_UID_30060024 | $id[$generic]/*[contains(concat(name(), '$'), '_30060024$')]))"/>
    <xsl:if test="$frame != ''">
      <span class="muted"> in frame of reference </span>
      <span class="uid">
        <xsl:value-of select="$frame"/>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- Coordinates "a|b|c|d" as "(a, b) (c, d)", at most $left points. -->
  <xsl:template name="points">
    <xsl:param name="rest"/>
    <xsl:param name="dims"/>
    <xsl:param name="left"/>
    <xsl:if test="$rest != '' and $left &gt; 0">
      <xsl:variable name="x" select="substring-before(concat($rest, '|'), '|')"/>
      <xsl:variable name="r1" select="substring-after($rest, '|')"/>
      <xsl:variable name="y" select="substring-before(concat($r1, '|'), '|')"/>
      <xsl:variable name="r2" select="substring-after($r1, '|')"/>
      <xsl:variable name="z" select="substring-before(concat($r2, '|'), '|')"/>
      <xsl:text>(</xsl:text>
      <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$x"/></xsl:call-template>
      <xsl:text>, </xsl:text>
      <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$y"/></xsl:call-template>
      <xsl:if test="$dims = 3">
        <xsl:text>, </xsl:text>
        <xsl:call-template name="trim-decimal"><xsl:with-param name="v" select="$z"/></xsl:call-template>
      </xsl:if>
      <xsl:text>) </xsl:text>
      <xsl:call-template name="points">
        <xsl:with-param name="rest">
          <xsl:choose>
            <xsl:when test="$dims = 3"><xsl:value-of select="substring-after($r2, '|')"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$r2"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="dims" select="$dims"/>
        <xsl:with-param name="left" select="$left - 1"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="tcoord">
    <xsl:param name="id"/>
    <span class="graphic-type">
      <xsl:value-of select="normalize-space(($id/Temporal_Range_Type_0040A130 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A130$')]))"/>
    </span>
    <xsl:variable name="samples" select="normalize-space(($id/Referenced_Sample_Positions_0040A132 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A132$')]))"/>
    <xsl:variable name="offsets" select="normalize-space(($id/Referenced_Time_Offsets_0040A138 | $id[$generic]/*[contains(concat(name(), '$'), '_0040A138$')]))"/>
    <xsl:variable name="times" select="normalize-space(($id/Referenced_DateTime_0040A13A | $id[$generic]/*[contains(concat(name(), '$'), '_0040A13A$')]))"/>
    <xsl:if test="$samples != ''">
      <xsl:text> samples </xsl:text>
      <xsl:value-of select="translate($samples, '|\', ',,')"/>
    </xsl:if>
    <xsl:if test="$offsets != ''">
      <xsl:text> offsets </xsl:text>
      <xsl:value-of select="translate($offsets, '|\', ',,')"/>
      <xsl:text> s</xsl:text>
    </xsl:if>
    <xsl:if test="$times != ''">
      <xsl:text> at </xsl:text>
      <xsl:value-of select="translate($times, '|\', ',,')"/>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ dose events -->
  <!-- Irradiation events as tables: one row per event, one column per measured quantity,
       followed by each event in full (collapsed). -->
  <xsl:template name="event-tables">
    <xsl:param name="events"/>
    <xsl:param name="path"/>
    <xsl:param name="depth"/>
    <xsl:variable name="ct" select="$events[(Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113819']"/>
    <xsl:variable name="px" select="$events[(Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]) = '113706']"/>
    <xsl:if test="$ct">
      <xsl:call-template name="event-table">
        <xsl:with-param name="events" select="$ct"/>
        <xsl:with-param name="code" select="'113819'"/>
        <xsl:with-param name="caption" select="'CT irradiation events'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$px">
      <xsl:call-template name="event-table">
        <xsl:with-param name="events" select="$px"/>
        <xsl:with-param name="code" select="'113706'"/>
        <xsl:with-param name="caption" select="'Irradiation events'"/>
      </xsl:call-template>
    </xsl:if>
    <details class="event-details">
      <summary>
        <xsl:text>Each irradiation event in full (</xsl:text>
        <xsl:value-of select="count($events)"/>
        <xsl:text>)</xsl:text>
      </summary>
      <xsl:for-each select="$events">
        <xsl:apply-templates select="." mode="ci">
          <xsl:with-param name="path" select="concat($path, '.', count(preceding-sibling::Item) + 1)"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:apply-templates>
      </xsl:for-each>
    </details>
  </xsl:template>

  <xsl:template name="event-table">
    <xsl:param name="events"/>
    <xsl:param name="caption"/>
    <xsl:param name="code"/>
    <!-- columns: the first item of each concept below the events of this kind, in document order -->
    <xsl:variable name="cells" select="$events/descendant::Item[../self::*[contains(concat(name(), '$'), '_0040A730$')]]"/>
    <xsl:variable name="columns" select="$cells[contains('|NUM|CODE|DATETIME|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|')) or (normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'TEXT' and normalize-space((Concept_Name_Code_Sequence_0040A043/Item/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item/*[contains(concat(name(), '$'), '_00080100$')])) = '125203')][generate-id() = generate-id(key('evc', concat($code, '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]), '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080102$')])))[1])]"/>
    <!-- one letter per column: C when every event has the same value (shown once above the
         table), V when it varies (a table column) -->
    <xsl:variable name="flags">
      <xsl:for-each select="$columns">
        <xsl:variable name="k" select="concat('#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')]), '#', (Concept_Name_Code_Sequence_0040A043/Item[1]/Coding_Scheme_Designator_00080102 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1]/*[contains(concat(name(), '$'), '_00080102$')]))"/>
        <xsl:variable name="v" select="string(.)"/>
        <xsl:choose>
          <xsl:when test="count($events) &gt; 1 and not($events[count(key('ev', concat(generate-id(), $k))) != 1 or string(key('ev', concat(generate-id(), $k))) != $v])">C</xsl:when>
          <xsl:otherwise>V</xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:variable>
    <div class="event-block">
      <h3 class="event-caption">
        <xsl:value-of select="$caption"/>
        <xsl:text> (</xsl:text>
        <xsl:value-of select="count($events)"/>
        <xsl:text>)</xsl:text>
      </h3>
      <xsl:if test="contains($flags, 'C')">
        <div class="event-common">
          <span class="muted">Same for every event: </span>
          <xsl:for-each select="$columns">
            <xsl:if test="substring($flags, position(), 1) = 'C'">
              <span class="modifier">
                <span class="name">
                  <xsl:call-template name="concept-name"/>
                </span>
                <xsl:text>: </xsl:text>
                <xsl:call-template name="item-value">
                  <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                </xsl:call-template>
              </span>
            </xsl:if>
          </xsl:for-each>
        </div>
      </xsl:if>
      <div class="table-wrap{substring(' wide', 1, 5 * (string-length(translate($flags, 'C', '')) &gt; 10))}">
        <table class="events">
          <thead>
            <tr>
              <th>#</th>
              <xsl:for-each select="$columns">
                <xsl:if test="substring($flags, position(), 1) = 'V'">
                  <th>
                    <xsl:call-template name="concept-name"/>
                    <xsl:variable name="unit" select="(Measured_Value_Sequence_0040A300/Item[1]/Measurement_Units_Code_Sequence_004008EA/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1])"/>
                    <xsl:variable name="umeaning" select="normalize-space(($unit/Code_Meaning_00080104 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080104$')]))"/>
                    <xsl:if test="$unit and $umeaning != 'no units'">
                      <span class="th-unit">
                        <xsl:choose>
                          <xsl:when test="$umeaning != ''"><xsl:value-of select="$umeaning"/></xsl:when>
                          <xsl:otherwise><xsl:value-of select="normalize-space(($unit/Code_Value_00080100 | $unit[$generic]/*[contains(concat(name(), '$'), '_00080100$')]))"/></xsl:otherwise>
                        </xsl:choose>
                      </span>
                    </xsl:if>
                  </th>
                </xsl:if>
              </xsl:for-each>
            </tr>
          </thead>
          <tbody>
            <xsl:for-each select="$events">
              <tr>
                <td class="num">
                  <a href="#item-1.{count(preceding-sibling::Item) + 1}">
                    <xsl:value-of select="position()"/>
                  </a>
                </td>
                <xsl:variable name="eid" select="generate-id()"/>
                <xsl:for-each select="$columns">
                  <xsl:if test="substring($flags, position(), 1) = 'V'">
                    <xsl:variable name="cid" select="(Concept_Name_Code_Sequence_0040A043/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A043$')]/Item[1])"/>
                    <xsl:variable name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                    <xsl:variable name="head-unit" select="(Measured_Value_Sequence_0040A300/Item[1]/Measurement_Units_Code_Sequence_004008EA/Item[1]/Code_Value_00080100 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A300$')]/Item[1]/*[contains(concat(name(), '$'), '_004008EA$')]/Item[1]/*[contains(concat(name(), '$'), '_00080100$')])"/>
                    <td class="cell-{$vt}">
                      <xsl:for-each select="key('ev', concat($eid, '#', ($cid/Code_Value_00080100 | $cid[$generic]/*[contains(concat(name(), '$'), '_00080100$')]), '#', ($cid/Coding_Scheme_Designator_00080102 | $cid[$generic]/*[contains(concat(name(), '$'), '_00080102$')])))">
                        <xsl:if test="position() &gt; 1"><br/></xsl:if>
                        <xsl:choose>
                          <xsl:when test="$vt = 'NUM'">
                            <xsl:call-template name="num-value">
                              <xsl:with-param name="column-unit" select="normalize-space($head-unit)"/>
                            </xsl:call-template>
                          </xsl:when>
                          <xsl:otherwise>
                            <xsl:call-template name="item-value">
                              <xsl:with-param name="vt" select="normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')]))"/>
                            </xsl:call-template>
                          </xsl:otherwise>
                        </xsl:choose>
                      </xsl:for-each>
                    </td>
                  </xsl:if>
                </xsl:for-each>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </div>
    </div>
  </xsl:template>

  <!-- ================================================================ key objects -->
  <!-- Key object selection: the description, then the selected objects in document order with
       the series and study they belong to (from the evidence sequences). -->
  <xsl:template name="key-objects">
    <xsl:variable name="kids" select="($root/Content_Sequence_0040A730/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A730$')]/Item)"/>
    <xsl:variable name="evidence" select="($root/Current_Requested_Procedure_Evidence_Sequence_0040A375/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A375$')]/Item) | ($root/Pertinent_Other_Evidence_Sequence_0040A385/Item | $root[$generic]/*[contains(concat(name(), '$'), '_0040A385$')]/Item)"/>
    <div class="key-objects">
      <h2>Key objects</h2>
      <xsl:for-each select="$kids[normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])) = 'TEXT']">
        <p class="kos-description">
          <span class="run-name">
            <xsl:call-template name="concept-name"/>
            <xsl:text>: </xsl:text>
          </span>
          <xsl:value-of select="(Text_Value_0040A160 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A160$')])"/>
        </p>
      </xsl:for-each>
      <xsl:variable name="refs" select="$kids[contains('|IMAGE|COMPOSITE|WAVEFORM|', concat('|', normalize-space((Value_Type_0040A040 | self::node()[$generic]/*[contains(concat(name(), '$'), '_0040A040$')])), '|'))]"/>
      <xsl:variable name="frames" select="($refs/Referenced_SOP_Sequence_00081199/Item/Referenced_Frame_Number_00081160 | $refs[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item/*[contains(concat(name(), '$'), '_00081160$')])[normalize-space(.) != '']"/>
      <xsl:if test="$refs">
        <div class="table-wrap">
          <table class="kos">
            <thead>
              <tr>
                <th>#</th>
                <th>Object</th>
                <xsl:if test="$frames"><th>Frames</th></xsl:if>
                <th>Series</th>
                <th>SOP instance UID</th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="$refs">
                <xsl:variable name="ref" select="(Referenced_SOP_Sequence_00081199/Item[1] | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item[1])"/>
                <xsl:variable name="inst" select="normalize-space(($ref/Referenced_SOP_Instance_UID_00081155 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081155$')]))"/>
                <xsl:variable name="series" select="($evidence/Referenced_Series_Sequence_00081115/Item | $evidence[$generic]/*[contains(concat(name(), '$'), '_00081115$')]/Item)[(Referenced_SOP_Sequence_00081199/Item/Referenced_SOP_Instance_UID_00081155 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item/*[contains(concat(name(), '$'), '_00081155$')])[normalize-space(.) = $inst]][1]"/>
                <tr>
                  <td class="num">
                    <a href="#item-1.{count(preceding-sibling::Item) + 1}"><xsl:value-of select="position()"/></a>
                  </td>
                  <td>
                    <xsl:call-template name="sop-class-name">
                      <xsl:with-param name="uid" select="normalize-space(($ref/Referenced_SOP_Class_UID_00081150 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081150$')]))"/>
                    </xsl:call-template>
                  </td>
                  <xsl:if test="$frames">
                    <td>
                      <xsl:value-of select="translate(normalize-space(($ref/Referenced_Frame_Number_00081160 | $ref[$generic]/*[contains(concat(name(), '$'), '_00081160$')])), '\|', ',,')"/>
                    </td>
                  </xsl:if>
                  <td class="num">
                    <xsl:if test="$series">
                      <xsl:call-template name="series-label">
                        <xsl:with-param name="series" select="$series"/>
                        <xsl:with-param name="evidence" select="$evidence"/>
                      </xsl:call-template>
                    </xsl:if>
                  </td>
                  <td class="uid"><xsl:value-of select="$inst"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </div>
      </xsl:if>
      <xsl:if test="$evidence">
        <dl class="series-legend">
          <xsl:for-each select="$evidence">
            <xsl:variable name="study" select="."/>
            <dt>Study<xsl:if test="count($evidence) &gt; 1"><xsl:text> </xsl:text><xsl:value-of select="position()"/></xsl:if></dt>
            <dd class="uid"><xsl:value-of select="normalize-space((Study_Instance_UID_0020000D | self::node()[$generic]/*[contains(concat(name(), '$'), '_0020000D$')]))"/></dd>
            <xsl:for-each select="(Referenced_Series_Sequence_00081115/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081115$')]/Item)">
              <dt>
                <xsl:text>Series </xsl:text>
                <xsl:call-template name="series-label">
                  <xsl:with-param name="series" select="."/>
                  <xsl:with-param name="evidence" select="$evidence"/>
                </xsl:call-template>
              </dt>
              <dd>
                <span class="uid"><xsl:value-of select="normalize-space((Series_Instance_UID_0020000E | self::node()[$generic]/*[contains(concat(name(), '$'), '_0020000E$')]))"/></span>
                <span class="muted">
                  <xsl:text> · </xsl:text>
                  <xsl:value-of select="count((Referenced_SOP_Sequence_00081199/Item | self::node()[$generic]/*[contains(concat(name(), '$'), '_00081199$')]/Item))"/>
                  <xsl:text> objects</xsl:text>
                  <xsl:variable name="ae" select="normalize-space((Retrieve_AE_Title_00080054 | self::node()[$generic]/*[contains(concat(name(), '$'), '_00080054$')]))"/>
                  <xsl:if test="$ae != ''">
                    <xsl:text>, retrieve from </xsl:text>
                    <xsl:value-of select="translate($ae, '\', ',')"/>
                  </xsl:if>
                </span>
              </dd>
            </xsl:for-each>
          </xsl:for-each>
        </dl>
      </xsl:if>
    </div>
  </xsl:template>

  <!-- "2" for the second series of the only study, "1.2" when there are several studies. -->
  <xsl:template name="series-label">
    <xsl:param name="series"/>
    <xsl:param name="evidence"/>
    <xsl:if test="count($evidence) &gt; 1">
      <xsl:value-of select="count($series/../../preceding-sibling::Item) + 1"/>
      <xsl:text>.</xsl:text>
    </xsl:if>
    <xsl:value-of select="count($series/preceding-sibling::Item) + 1"/>
  </xsl:template>

  <!-- ================================================================ all attributes -->
  <xsl:template name="all-attributes">
    <details class="attributes">
      <summary>All attributes</summary>
      <div class="table-wrap">
        <table class="attrs">
          <thead>
            <tr><th>Attribute</th><th>Tag</th><th>Value</th></tr>
          </thead>
          <tbody>
            <xsl:for-each select="$root/*">
              <xsl:variable name="nm" select="name()"/>
              <xsl:variable name="tag" select="substring($nm, string-length($nm) - 7)"/>
              <xsl:variable name="label" select="translate(substring($nm, 1, string-length($nm) - 9), '_', ' ')"/>
              <tr>
                <td>
                  <xsl:choose>
                    <xsl:when test="$label != ''"><xsl:value-of select="$label"/></xsl:when>
                    <xsl:otherwise><span class="muted">(unnamed)</span></xsl:otherwise>
                  </xsl:choose>
                </td>
                <td class="tag">
                  <xsl:text>(</xsl:text>
                  <xsl:value-of select="substring($tag, 1, 4)"/>
                  <xsl:text>,</xsl:text>
                  <xsl:value-of select="substring($tag, 5, 4)"/>
                  <xsl:text>)</xsl:text>
                </td>
                <td class="attr-value">
                  <xsl:choose>
                    <xsl:when test="Item">
                      <span class="muted">
                        <xsl:value-of select="count(Item)"/>
                        <xsl:choose>
                          <xsl:when test="count(Item) = 1"> item</xsl:when>
                          <xsl:otherwise> items</xsl:otherwise>
                        </xsl:choose>
                      </span>
                    </xsl:when>
                    <xsl:when test="string-length(.) &gt; 200">
                      <xsl:value-of select="substring(., 1, 120)"/>
                      <span class="muted"> … (<xsl:value-of select="string-length(.)"/> characters)</span>
                    </xsl:when>
                    <xsl:otherwise>
                      <xsl:value-of select="."/>
                    </xsl:otherwise>
                  </xsl:choose>
                </td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </div>
    </details>
  </xsl:template>

  <!-- ================================================================ formatting -->
  <xsl:template name="format-value">
    <xsl:param name="v"/>
    <xsl:param name="kind"/>
    <xsl:choose>
      <xsl:when test="$kind = 'PN'">
        <xsl:call-template name="person-name"><xsl:with-param name="v" select="$v"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="$kind = 'DA'">
        <xsl:call-template name="format-date"><xsl:with-param name="v" select="normalize-space($v)"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="$kind = 'AS' and string-length(normalize-space($v)) = 4">
        <xsl:variable name="a" select="normalize-space($v)"/>
        <xsl:value-of select="number(substring($a, 1, 3))"/>
        <xsl:variable name="u" select="substring($a, 4)"/>
        <xsl:choose>
          <xsl:when test="$u = 'Y'"> years</xsl:when>
          <xsl:when test="$u = 'M'"> months</xsl:when>
          <xsl:when test="$u = 'W'"> weeks</xsl:when>
          <xsl:when test="$u = 'D'"> days</xsl:when>
          <xsl:otherwise><xsl:value-of select="$u"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$kind = 'SEX'">
        <xsl:variable name="s" select="normalize-space($v)"/>
        <xsl:choose>
          <xsl:when test="$s = 'M'">male</xsl:when>
          <xsl:when test="$s = 'F'">female</xsl:when>
          <xsl:when test="$s = 'O'">other</xsl:when>
          <xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="normalize-space(translate($v, '\', ','))"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Person names: components separated by "^" shown with spaces, several values by commas. -->
  <xsl:template name="person-name">
    <xsl:param name="v"/>
    <xsl:value-of select="normalize-space(translate(string($v), '^\', ' ,'))"/>
  </xsl:template>

  <xsl:template name="format-date">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="string-length($v) = 8 and translate($v, '0123456789', '') = ''">
        <xsl:value-of select="concat(substring($v, 1, 4), '-', substring($v, 5, 2), '-', substring($v, 7, 2))"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="format-time">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="contains($v, ':')"><xsl:value-of select="$v"/></xsl:when>
      <xsl:when test="string-length($v) &gt;= 4 and translate(substring($v, 1, 4), '0123456789', '') = ''">
        <xsl:value-of select="concat(substring($v, 1, 2), ':', substring($v, 3, 2))"/>
        <xsl:if test="string-length($v) &gt;= 6">
          <xsl:value-of select="concat(':', substring($v, 5, 2))"/>
        </xsl:if>
        <xsl:value-of select="substring($v, 7)"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- YYYYMMDDHHMMSS.FFFFFF&ZZXX as YYYY-MM-DD HH:MM:SS.FFFFFF &ZZXX -->
  <xsl:template name="format-datetime">
    <xsl:param name="v"/>
    <!-- the offset from UTC, "+hhmm" or "-hhmm", if any -->
    <xsl:variable name="zone" select="concat(substring(concat('+', substring-after($v, '+')), 1 div contains($v, '+')), substring(concat('-', substring-after(substring($v, 5), '-')), 1 div (not(contains($v, '+')) and contains(substring($v, 5), '-'))))"/>
    <xsl:variable name="main" select="substring($v, 1, string-length($v) - string-length($zone))"/>
    <xsl:choose>
      <xsl:when test="string-length($main) &gt;= 8 and translate(substring($main, 1, 8), '0123456789', '') = ''">
        <xsl:call-template name="format-date">
          <xsl:with-param name="v" select="substring($main, 1, 8)"/>
        </xsl:call-template>
        <xsl:if test="string-length($main) &gt; 8">
          <xsl:text> </xsl:text>
          <xsl:call-template name="format-time">
            <xsl:with-param name="v" select="substring($main, 9)"/>
          </xsl:call-template>
        </xsl:if>
        <xsl:if test="$zone != ''">
          <xsl:text> </xsl:text>
          <xsl:value-of select="$zone"/>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "580.719177" from the converter's six-decimal form "580.719177", "12" from "12.000000". -->
  <xsl:template name="trim-decimal">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="contains($v, '.') and translate($v, '0123456789.-+', '') = ''">
        <xsl:variable name="t">
          <xsl:call-template name="strip-zeros">
            <xsl:with-param name="v" select="$v"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:choose>
          <xsl:when test="substring($t, string-length($t)) = '.'">
            <xsl:value-of select="substring($t, 1, string-length($t) - 1)"/>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="$t"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="strip-zeros">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="substring($v, string-length($v)) = '0'">
        <xsl:call-template name="strip-zeros">
          <xsl:with-param name="v" select="substring($v, 1, string-length($v) - 1)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ SOP classes -->
  <!-- Names of the storage SOP classes under 1.2.840.10008.5.1.4.1.1., one "suffix=name|" a line
       (line breaks in an attribute read as spaces: each suffix follows a space), the classes
       reports refer to most first: the search ends sooner -->
  <xsl:variable name="sop-class-names" select="'
                 2=CT Image|
                 2.1=Enhanced CT Image|
                 4=MR Image|
                 4.1=Enhanced MR Image|
                 7=Secondary Capture Image|
                 6.1=Ultrasound Image|
                 1=Computed Radiography Image|
                 1.1=Digital X-Ray Image (for presentation)|
                 1.2=Digital Mammography Image (for presentation)|
                 20=Nuclear Medicine Image|
                 128=Positron Emission Tomography Image|
                 12.1=X-Ray Angiographic Image|
                 12.2=X-Ray Radiofluoroscopic Image|
                 481.1=RT Image|
                 481.2=RT Dose|
                 481.3=RT Structure Set|
                 481.5=RT Plan|
                 88.11=Basic Text SR|
                 88.22=Enhanced SR|
                 88.33=Comprehensive SR|
                 88.34=Comprehensive 3D SR|
                 88.59=Key Object Selection Document|
                 88.67=X-Ray Radiation Dose SR|
                 11.1=Grayscale Softcopy Presentation State|
                 104.1=Encapsulated PDF|
                 66.4=Segmentation|
                 30=Parametric Map|
                 77.1.1=VL Endoscopic Image|
                 77.1.2=VL Microscopic Image|
                 77.1.4=VL Photographic Image|
                 6.2=Enhanced US Volume|
                 3.1=Ultrasound Multi-frame Image|
                 13.1.3=Breast Tomosynthesis Image|
                 1.2.1=Digital Mammography Image (for processing)|
                 1.1.1=Digital X-Ray Image (for processing)|
                 1.3=Digital Intra-Oral X-Ray Image (for presentation)|
                 2.2=Legacy Converted Enhanced CT Image|
                 4.2=MR Spectroscopy|
                 4.3=Enhanced MR Color Image|
                 7.1=Multi-frame Single Bit Secondary Capture Image|
                 7.2=Multi-frame Grayscale Byte Secondary Capture Image|
                 7.3=Multi-frame Grayscale Word Secondary Capture Image|
                 7.4=Multi-frame True Color Secondary Capture Image|
                 9.1.1=12-lead ECG Waveform|
                 9.1.2=General ECG Waveform|
                 9.1.3=Ambulatory ECG Waveform|
                 9.2.1=Hemodynamic Waveform|
                 9.3.1=Cardiac Electrophysiology Waveform|
                 9.4.1=Basic Voice Audio Waveform|
                 11.2=Color Softcopy Presentation State|
                 11.3=Pseudo-Color Softcopy Presentation State|
                 11.4=Blending Softcopy Presentation State|
                 12.1.1=Enhanced XA Image|
                 12.2.1=Enhanced XRF Image|
                 13.1.1=X-Ray 3D Angiographic Image|
                 66=Raw Data|
                 66.1=Spatial Registration|
                 66.2=Spatial Fiducials|
                 66.3=Deformable Spatial Registration|
                 66.5=Surface Segmentation|
                 67=Real World Value Mapping|
                 77.1.1.1=Video Endoscopic Image|
                 77.1.5.1=Ophthalmic Photography 8 Bit Image|
                 77.1.6=VL Whole Slide Microscopy Image|
                 88.1=Text SR (trial)|
                 88.2=Audio SR (trial)|
                 88.3=Detail SR (trial)|
                 88.4=Comprehensive SR (trial)|
                 88.35=Extensible SR|
                 88.40=Procedure Log|
                 88.50=Mammography CAD SR|
                 88.65=Chest CAD SR|
                 88.68=Radiopharmaceutical Radiation Dose SR|
                 88.69=Colon CAD SR|
                 88.70=Implantation Plan SR|
                 88.71=Acquisition Context SR|
                 88.72=Simplified Adult Echo SR|
                 88.73=Patient Radiation Dose SR|
                 88.74=Planned Imaging Agent Administration SR|
                 88.75=Performed Imaging Agent Administration SR|
                 88.76=Enhanced X-Ray Radiation Dose SR|
                 104.2=Encapsulated CDA|
                 104.3=Encapsulated STL|
                 130=Enhanced PET Image|
                 481.4=RT Beams Treatment Record|
                 481.8=RT Ion Plan|
                 '"/>

  <xsl:template name="sop-class-name">
    <xsl:param name="uid"/>
    <xsl:variable name="name" select="substring-before(substring-after($sop-class-names, concat(' ', substring-after($uid, '1.2.840.10008.5.1.4.1.1.'), '=')), '|')"/>
    <xsl:choose>
      <xsl:when test="$name != '' and starts-with($uid, '1.2.840.10008.5.1.4.1.1.')">
        <xsl:value-of select="$name"/>
      </xsl:when>
      <xsl:when test="$uid = '1.2.840.10008.1.3.10'">Media Storage Directory</xsl:when>
      <xsl:when test="$uid = ''">Unknown object</xsl:when>
      <xsl:otherwise><xsl:value-of select="$uid"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ CSS -->
  <xsl:template name="css">
:root { --ink: #1d232b; --muted: #66707c; --line: #d5dbe2; --accent: #1f5f99; --soft: #f3f6f9; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0; background: #e9edf1; color: var(--ink);
  font: 14px/1.45 "Segoe UI", "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
.report { max-width: 1180px; margin: 16px auto; background: #fff; padding: 24px 32px 16px;
  box-shadow: 0 1px 4px rgba(0,0,0,.15); }
h1 { font-size: 1.6em; margin: 0 0 .3em; color: var(--accent); }
h2, h3, h4, h5, h6 { margin: .9em 0 .35em; line-height: 1.25; }
h2 { font-size: 1.3em; border-bottom: 2px solid var(--accent); padding-bottom: .15em; color: var(--accent); }
h3 { font-size: 1.12em; }
h4 { font-size: 1.02em; }
h5, h6 { font-size: .95em; }
.doc-header { border-bottom: 1px solid var(--line); padding-bottom: .6em; margin-bottom: .4em; }
.doc-kind { color: var(--muted); margin: -.3em 0 .5em; font-size: .92em; }
.doc-header h3 { font-size: .8em; text-transform: uppercase; letter-spacing: .05em; color: var(--muted);
  margin: 0 0 .3em; }
.status { margin: 0 0 .6em; }
.badge { display: inline-block; font-size: .75em; font-weight: 600; letter-spacing: .04em;
  padding: .1em .55em; border-radius: 3px; margin-right: .4em; border: 1px solid var(--line);
  background: var(--soft); color: var(--muted); }
.badge-complete, .badge-verified { background: #e6f4ea; border-color: #a8d5b5; color: #1e6b35; }
.badge-partial, .badge-unverified, .badge-preliminary { background: #fff4e0; border-color: #f0c987; color: #8a5a00; }
.badge-final { background: #e6f4ea; border-color: #a8d5b5; color: #1e6b35; }
.facts { display: flex; flex-wrap: wrap; gap: 8px 20px; }
.fact-group { flex: 1 1 220px; min-width: 200px; }
dl { margin: 0; display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 1px 8px; }
dt { color: var(--muted); font-size: .85em; padding-top: .1em; }
dd { margin: 0; overflow-wrap: anywhere; min-width: 0; }
.verifiers, .obs-context { margin-top: .7em; }
.verifiers ul { margin: 0; padding-left: 1.2em; }
.obs-context dl { grid-template-columns: minmax(140px, max-content) 1fr; }
.content { margin-top: .4em; }
.container { margin: .2em 0 .5em; }
.container .container { border-left: 2px solid var(--line); padding-left: 12px; margin-left: 2px; }
.container.flat, .children.flat { border-left: 0; padding-left: 0; margin-left: 0; }
.item { margin: .18em 0; padding-left: 1.2em; text-indent: -1.2em; }
.item .name, .modifier .name { font-weight: 600; }
.children { margin: .1em 0 .2em .3em; padding-left: 12px; border-left: 1px dotted var(--line);
  text-indent: 0; }
.rel { font-size: .72em; color: var(--muted); text-transform: uppercase; letter-spacing: .04em;
  font-weight: 400; margin-right: .5em; text-indent: 0; }
h2 .rel, h3 .rel, h4 .rel, h5 .rel, h6 .rel { vertical-align: middle; }
.modifiers { margin: -.2em 0 .3em; }
.modifier { display: inline-block; font-size: .88em; background: var(--soft); border: 1px solid var(--line);
  border-radius: 3px; padding: 0 .45em; margin: .1em .3em .1em 0; text-indent: 0; }
.item .modifier { margin-left: .5em; }
.modifier .modifier { border: 0; margin: 0 0 0 .3em; padding: 0; }
.text { white-space: pre-wrap; }
.number { font-weight: 600; font-variant-numeric: tabular-nums; }
.unit { margin-left: .1em; }
.code, .muted { color: var(--muted); font-size: .88em; }
.qualifier { margin-left: .4em; font-style: italic; color: #8a5a00; }
.missing { color: #8a5a00; font-style: italic; }
.uid { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: .82em; color: var(--muted);
  overflow-wrap: anywhere; }
.sop-class { font-weight: 600; }
.coords { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: .85em; overflow-wrap: anywhere; }
.graphic-type { font-weight: 600; }
a.ref { color: var(--accent); }
.running { margin: .2em 0 .5em; }
.run-name { color: var(--muted); font-size: .88em; }
.table-wrap { overflow-x: auto; margin: .4em 0 .8em; }
table { border-collapse: collapse; font-size: .9em; }
caption { text-align: left; font-weight: 600; color: var(--accent); padding: .2em 0; }
th, td { border: 1px solid var(--line); padding: 3px 6px; vertical-align: top; text-align: left; }
th { background: var(--soft); font-weight: 600; }
td.num { text-align: right; }
table.events { font-size: .82em; }
table.events th { font-size: .92em; min-width: 5em; }
table.events td.cell-NUM { text-align: right; white-space: nowrap; }
table.events td.cell-DATETIME { white-space: nowrap; }
.event-caption { color: var(--accent); margin-bottom: .2em; }
.event-common { margin: 0 0 .3em; }
table.events .code { display: none; }
table.events .unit { color: var(--muted); }
.th-unit { display: block; font-weight: 400; color: var(--muted); }
table.events tbody tr:nth-child(even) { background: #fafbfc; }
details { margin: .6em 0; }
summary { cursor: pointer; font-weight: 600; color: var(--accent); padding: .25em 0; }
details.attributes { border-top: 1px solid var(--line); margin-top: 1.2em; padding-top: .4em; }
table.attrs { width: 100%; font-size: .82em; }
table.attrs td.tag { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; white-space: nowrap; }
table.attrs td.attr-value { overflow-wrap: anywhere; white-space: pre-wrap; }
.key-objects p.kos-description { background: var(--soft); border-left: 3px solid var(--accent);
  padding: .4em .8em; white-space: pre-wrap; }
table.kos { width: 100%; }
table.events th:first-child, table.events td:first-child { position: sticky; left: 0; background: #fff; }
table.events thead th:first-child { background: var(--soft); }
.series-legend { margin-top: .5em; font-size: .9em; }
.series-legend dd .uid { font-size: .9em; }
.footer { margin-top: 1em; padding-top: .4em; border-top: 1px solid var(--line); color: var(--muted); font-size: .8em; }
@page wide { size: landscape; }
@media print {
  .table-wrap.wide { page: wide; }
  @page { margin: 14mm 12mm; }
  body { background: #fff; font-size: 10pt; }
  .report { max-width: none; margin: 0; padding: 0; box-shadow: none; }
  .table-wrap { overflow: visible; }
  table { page-break-inside: auto; width: 100%; }
  table.events { font-size: 7pt; table-layout: auto; }
  table.events th, table.events td { padding: 1px 3px; }
  table.events td.cell-NUM { white-space: normal; }
  tr, .item, .modifier { page-break-inside: avoid; }
  thead { display: table-header-group; }
  h1, h2, h3, h4, h5, h6 { page-break-after: avoid; }
  details.attributes:not([open]), details.event-details:not([open]) { display: none; }
  a { color: inherit; text-decoration: none; }
  .uid, .coords, td { overflow-wrap: anywhere; }
}
  </xsl:template>

</xsl:stylesheet>
